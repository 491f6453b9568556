// Every obstacle the placement can pick, at the shipped tempos, as the ball rolls through it:
// a ball on the centre line is hit, a ball in the half the obstacle stands on is hit, and the
// lane the autoplay bot picks from the obstacle's predicted span stays clear, judged by the
// obstacle's real colliders.
#include <cmath>
#include <vector>

#include "GameplayFixture.h"
#include "engine/physics/BoxCollider.h"
#include "game/audio/AudioHandler.h"
#include "game/gameplay/AutoPlayer.h"
#include "game/gameplay/Obstacle.h"
#include "game/track/RoadCreator.h"

namespace {

constexpr float ballRadius = game::Mess::scale * 0.032f * 0.5f;

// Whether a ball at `centre` overlaps one of the obstacle's blocking boxes.
bool Touches(const engine::GameObject& obstacle, glm::vec3 centre) {
    std::vector<engine::BoxCollider*> boxes;
    obstacle.GetComponentsInChildren(boxes);
    for (const engine::BoxCollider* box : boxes) {
        const engine::GameObject* part = box->gameObject();
        if (!part->CompareTag("Obstacle")) continue;
        const glm::mat4& toWorld = part->transform()->localToWorldMatrix();
        const glm::vec3 local = glm::vec3(glm::inverse(toWorld) * glm::vec4(centre, 1.0f));
        const glm::vec3 half = box->size() * 0.5f;
        const glm::vec3 nearest = glm::clamp(local, box->center() - half, box->center() + half);
        if (glm::distance(glm::vec3(toWorld * glm::vec4(nearest, 1.0f)), centre) < ballRadius) return true;
    }
    return false;
}

}  // namespace

TEST_F(GameplayTest, EveryObstacleLeavesALaneAndBlocksTheCentre) {
    game::PlacingHandler* ph = MakePlacing();
    auto* audio = engine::GameObject::Create("AudioHandler")->AddComponent<game::AudioHandler>();
    game::AudioHandler::instance = audio;
    // The ramp's last level reaches every template of the even-beat list.
    const int n = static_cast<int>(ph->obstaclesOnBeat.size());
    ASSERT_EQ(static_cast<int>(game::PlacingHandler::DifficultyLevel(70) * static_cast<float>(n)), n);
    const float limit = game::RoadCreator::roadWidth * 0.5f - game::Mess::scale * 0.01f;
    constexpr float dt = 1.0f / 60.0f;
    constexpr int framesToGo = 60;
    for (const float bpm : {92.0f, 120.0f, 140.0f, 150.0f}) {
        audio->beat = bpm / 60.0f;
        const float speed = audio->beat * 20.0f * 0.21f;  // one beat is 4.2 units of road
        for (int index = 0; index < n; ++index) {
            for (int side = 0; side < 2; ++side) {
                for (int draw = 0; draw < 4; ++draw) {  // the random side of Spin and Static
                    SCOPED_TRACE(testing::Message() << "bpm " << bpm << " template " << index << " side " << side << " draw " << draw);
                    engine::Random::Seed(static_cast<uint32_t>(draw + 1));
                    ph->currBeat = 0;
                    ph->currSide = side;
                    ph->timeToGo = framesToGo * dt;
                    engine::GameObject* go = engine::Instantiate(ph->obstaclesOnBeat[static_cast<size_t>(index)].Get(), glm::vec3(0), glm::quat(1, 0, 0, 0));
                    auto* obstacle = go->GetComponent<game::Obstacle>();
                    ASSERT_NE(obstacle, nullptr);
                    obstacle->StartMe();
                    ASSERT_NE(obstacle->arrivalSide, 0);
                    const game::Obstacle::Span span = obstacle->BlockedSpan(ph->timeToGo);
                    const float lane = game::AutoPlayer::FreeLane(span.lo, span.hi, limit, ballRadius + 0.02f, 0.0f);
                    EXPECT_LE(std::fabs(lane), limit);
                    EXPECT_LT(lane * static_cast<float>(obstacle->arrivalSide), 0.0f) << "the free lane is on the far half";
                    // Roll through: the ball's distance to the obstacle follows the clock.
                    mess.isPlaying = true;
                    bool centreHit = false, ownHalfHit = false, laneHit = false;
                    for (int frame = 0; frame <= 2 * framesToGo; ++frame) {
                        const float z = speed * (static_cast<float>(frame - framesToGo) * dt);
                        if (std::fabs(z) < 1.0f) {
                            centreHit |= Touches(*go, {0.0f, 0.0f, z});
                            ownHalfHit |= Touches(*go, {0.45f * static_cast<float>(obstacle->arrivalSide), 0.0f, z});
                            laneHit |= Touches(*go, {lane, 0.0f, z});
                        }
                        Frames(1, dt);
                    }
                    mess.isPlaying = false;
                    EXPECT_TRUE(centreHit);
                    EXPECT_TRUE(ownHalfHit);
                    EXPECT_FALSE(laneHit);
                    engine::Destroy(go);
                    Frames(1, dt);
                }
            }
        }
    }
    game::AudioHandler::instance = nullptr;
}

// The bot's lane beside a blocked stretch: the middle of the wider free side, ties broken
// toward the ball.
TEST(AutoPlayer, FreeLaneIsTheMiddleOfTheWiderSide) {
    struct Case {
        float lo, hi, current, lane;
    };
    const Case cases[] = {
        {0.0f, 0.84f, 0.0f, -0.4f},    // right half blocked: middle of [-0.8, 0]
        {-0.84f, 0.0f, 0.0f, 0.4f},    // left half blocked
        {-0.1f, 0.1f, 0.3f, 0.45f},    // a narrow post on the centre line: the ball's side
        {-0.1f, 0.1f, -0.3f, -0.45f},
        {-0.2f, 0.6f, 0.7f, -0.5f},    // the wider side wins even if the ball is on the other
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "blocked " << c.lo << " .. " << c.hi);
        EXPECT_NEAR(game::AutoPlayer::FreeLane(c.lo, c.hi, 0.8f, 0.0f, c.current), c.lane, 1e-5f);
    }
}
