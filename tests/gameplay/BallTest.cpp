/*
 * Tests the ball's scoring, hits, steering and coin pickup, and the camera's curve and shake. The
 * ball tests build a Player and a TouchControl on one object, run a frame, then call methods
 * directly with chosen values. The outcome of hits and pickups is read back from the fixture's
 * mess, which is installed as the current Mess instance.
 */
#include "GameplayFixture.h"
#include "engine/physics/RigidBody.h"
#include "engine/ui/Text.h"
#include "game/camera/ThatCam.h"
#include "game/gameplay/Player.h"
#include "game/gameplay/TouchControl.h"
#include "game/ui/CollectibleCounter.h"
#include "game/ui/ScoreText.h"

namespace {
struct Ball {
    game::Player* player;
    game::TouchControl* steering;
    game::ScoreText* score;
};
// Steering and player share one follower and one object; HitObstacle later switches canControl off
// on this TouchControl, though nothing here hands it to the player. Gravity is off so that frames
// do not pull the ball down.
Ball MakeBall() {
    auto* follower = engine::GameObject::Create("Follower");
    auto* go = engine::GameObject::Create("Player");
    go->AddComponent<engine::RigidBody>()->SetUseGravity(false);
    auto* steering = go->AddComponent<game::TouchControl>();
    steering->follower = follower->transform();
    auto* player = go->AddComponent<game::Player>();
    player->follower = follower->transform();
    auto* textObject = engine::GameObject::Create("Score");
    auto* text = textObject->AddComponent<engine::Text>();
    auto* score = textObject->AddComponent<game::ScoreText>();
    score->text = text;
    player->scoreText = score;
    return {player, steering, score};
}
}  // namespace

TEST_F(GameplayTest, ScoreStepShownOnceAndHighscoreFollows) {
    Ball b = MakeBall();
    Frames(1);
    b.player->StartMe();
    game::Player::highscore = 12;
    b.player->isRolling = true;
    b.player->score = 4.99f;
    b.player->scoreInt = 4;
    // 4.99 + 0.02 = 5.01 crosses a whole number, so scoreInt and the shown text both move to 5.
    b.player->Step(0.02f, 0.02f);  // B = 2 → +0.02
    EXPECT_EQ(b.player->scoreInt, 5);
    EXPECT_EQ(b.score->Shown(), "5");
    b.score->text->text = "unchanged";
    b.player->Step(0.001f, 0.001f);
    EXPECT_EQ(b.score->Shown(), "unchanged");  // 5 is not shown again
    // 12.5 still counts as 12, which does not beat the highscore; 13.0 does. A step of zero length
    // evaluates the score without adding to it.
    b.player->score = 12.5f;
    b.player->Step(0.0f, 0.0f);
    EXPECT_EQ(game::Player::highscore, 12);
    b.player->score = 13.0f;
    b.player->Step(0.0f, 0.0f);
    EXPECT_EQ(game::Player::highscore, 13);
}

TEST_F(GameplayTest, ReviveOfferedOnlyFromScoreTenAndOnce) {
    struct Case {
        float score;
        bool offer;
    };
    for (const Case c : {Case{9.9f, false}, Case{10.0f, true}}) {
        // Each case needs a fresh scene and a cleared runEnd, otherwise the first case's outcome
        // would carry over into the second.
        engine::FrameLoop::Reset();
        game::Mess::instance = &mess;
        mess.runEnd = game::Mess::RunEnd::None;
        Ball b = MakeBall();
        auto* obstacle = engine::GameObject::Create("Wall");
        obstacle->tag = "Obstacle";
        Frames(1);
        b.player->StartMe();
        mess.isPlaying = true;
        b.player->isRolling = true;
        b.player->score = c.score;
        b.player->HitObstacle(obstacle);
        EXPECT_EQ(mess.runEnd, c.offer ? game::Mess::RunEnd::LostOffer : game::Mess::RunEnd::Lost) << c.score;
        EXPECT_FALSE(b.player->isRolling);
        EXPECT_FALSE(b.steering->canControl);
        // A second hit in the same run (after a revive) offers nothing.
        b.player->isRolling = true;
        mess.isPlaying = true;
        b.player->HitObstacle(obstacle);
        EXPECT_EQ(mess.runEnd, game::Mess::RunEnd::Lost);
    }
}

TEST_F(GameplayTest, DragMovesOffsetAndClampsAtTheEdge) {
    Ball b = MakeBall();
    Frames(1);
    b.steering->roadWidth = 3.0f;
    b.steering->Swipe(0.1f);
    EXPECT_NEAR(b.steering->offset.x, 0.72f, 1e-5f);
    b.steering->Swipe(5.0f);
    // A swipe of 0.1 moves 0.72, so 5 would move 36; the offset stops at half the road's width
    // less the border.
    EXPECT_NEAR(b.steering->offset.x, 1.5f - b.steering->borderWidth, 1e-5f);
    b.steering->Swipe(-0.1f);  // back at once, no overshoot kept
    EXPECT_NEAR(b.steering->offset.x, 1.5f - b.steering->borderWidth - 0.72f, 1e-5f);
    b.steering->canControl = false;
    b.steering->Swipe(0.1f);
    EXPECT_NEAR(b.steering->offset.x, 1.5f - b.steering->borderWidth - 0.72f, 1e-5f);
}

TEST_F(GameplayTest, CoinAtMultiplierTwoCounts) {
    auto* counterObject = engine::GameObject::Create("Coins");
    auto* counter = counterObject->AddComponent<game::CollectibleCounter>();
    mess.coins = 40;
    Frames(1);
    counter->Charge(-40);
    EXPECT_EQ(mess.coins, 0);
    EXPECT_EQ(counter->count, 0);
    Ball b = MakeBall();
    game::TimeHandler time;
    game::TimeHandler::instance = &time;
    time.SetTimeMultiplier(2.0f);
    // A handle rather than a raw pointer, since the coin is destroyed after it is collected and
    // the handle then tests false.
    engine::Handle<engine::GameObject> coin =
        engine::Instantiate(game::GameplayScene::MakeTemplates().coin, glm::vec3(0), glm::quat(1, 0, 0, 0));
    Frames(1);
    b.player->Collect(coin.Get());
    EXPECT_EQ(mess.coins, 1);
    Frames(1);
    EXPECT_FALSE(coin);  // burst and gone
    // The handler is a local of this test and TearDown does not clear its instance, so the pointer
    // must be unset before the test returns.
    game::TimeHandler::instance = nullptr;
}

TEST(Camera, MulitplierCurve) {
    EXPECT_FLOAT_EQ(game::ThatCam::MulitplierCurve(0.0f), 1.0f);
    // The points fit (1 - x) squared: at 0.5 that is 0.25, where a straight line would give 0.5.
    EXPECT_FLOAT_EQ(game::ThatCam::MulitplierCurve(0.5f), 0.25f);
    EXPECT_FLOAT_EQ(game::ThatCam::MulitplierCurve(1.0f), 0.0f);
}

TEST_F(GameplayTest, ScreenShakeOffsetsAndHold) {
    auto* follower = engine::GameObject::Create("Follower");
    auto* cam = engine::GameObject::Create("Cam")->AddComponent<game::ThatCam>();
    cam->follower = follower->transform();
    Frames(1);
    cam->StartMe();
    cam->ScreenShake(0.5f, 0.1f);
    // 18 offsets: the first taken at once, 17 pending; the first is 0.07 long.
    EXPECT_EQ(cam->shakingOffsets.size(), 17u);
    EXPECT_NEAR(glm::length(cam->shakingOffset), game::Mess::scale * 0.01f, 1e-5f);
    // The last offset is zero, so the shake ends with no displacement left on the camera.
    EXPECT_FLOAT_EQ(glm::length(cam->shakingOffsets.back()), 0.0f);
    // At 60 fps each offset is held for two frames.
    cam->Follow(1.0f / 60.0f);
    EXPECT_EQ(cam->shakingOffsets.size(), 17u);
    cam->Follow(1.0f / 60.0f);
    EXPECT_EQ(cam->shakingOffsets.size(), 16u);
}
