// The path follower: tempo to speed, point bookkeeping, slow-down and revive, raising the
// points to the ball's centre, and the follower's pace along the road.
#include <gtest/gtest.h>

#include <cmath>

#include "TrackFixture.h"

namespace {

class PathFollowTest : public TrackTest {};

// A ball of a given diameter for the follower's ball link.
class SizedBall : public engine::ComponentT<SizedBall>, public game::TrackBall {
    BEATROLL_COMPONENT(SizedBall)
    float scaleY = 1.0f;
    // The vertical scale stands for the ball's diameter, the one value these tests need from it;
    // the position and shadow calls are ignored.
    float BallScaleY() const override { return scaleY; }
    void SetPosAndRot(glm::quat, float, glm::vec3) override {}
    void SetShadowSpeed(float) override {}
};

}  // namespace

TEST_F(PathFollowTest, TempoSetsSpacingStartAndSpeed) {
    Build();
    EXPECT_FLOAT_EQ(game::PathFollow::spacing, 0.21f);
    EXPECT_EQ(pf->startPoint, 21);
    // 120 beats per minute with 20 points per beat.
    EXPECT_FLOAT_EQ(pf->pointsPerSecond, 40.0f);
    // 120 beats a minute are 2 a second, times 20 points gives 40, and 40 × 0.21 = 8.4 units per
    // second.
    EXPECT_FLOAT_EQ(pf->speed, 8.4f);
    // 8.4 × 0.02 = 0.168 units per fixed step, which is less than the 0.21 between points.
    EXPECT_NEAR(pf->speed * game::PathFollow::Multiplier() * engine::Time::fixedDeltaTime, 0.168f, 1e-6f);
    pf->standingPoint = 21;
    // From point 21 to 61 there are 40 points, one second at 40 a second.
    EXPECT_FLOAT_EQ(pf->timeToGo(61.0f), 1.0f);
}

TEST_F(PathFollowTest, SegmentBookkeeping) {
    game::PathFollow f;
    f.segmentNumPoints = {200, 210, 205};
    struct Case { int point, segment; };
    // The running totals are 200, 410 and 615, so 199 is the last point of segment 0 and 200 the
    // first of segment 1. An index past the end, 615, yields segment 0.
    for (const Case c : {Case{199, 0}, Case{200, 1}, Case{614, 2}, Case{615, 0}}) {
        f.currPoint = c.point;
        EXPECT_EQ(f.CurrSegment(), c.segment) << c.point;
    }
    EXPECT_EQ(f.IndexOfLastPointInSegment(1), 410);
    f.pathPoints.assign(615, glm::vec3(0.0f));
    f.segmentTypes.assign(3, game::SegmentType::normal);
    f.currPoint = 201;
    f.DeleteSegment();
    // The 200 points of the removed segment come off the index, 201 − 200 = 1, so the follower
    // still refers to the same place on the road.
    EXPECT_EQ(f.currPoint, 1);
    EXPECT_EQ(f.segmentNumPoints, (std::vector<int>{210, 205}));
    EXPECT_EQ(f.pathPoints.size(), 415u);
    EXPECT_EQ(f.segmentTypes.size(), 2u);
    EXPECT_EQ(f.generateSegmentType(true), game::SegmentType::normal);
    // Generating a type also appends it to the list, bringing it back to one entry per segment.
    EXPECT_EQ(f.segmentTypes.size(), 3u);
}

TEST_F(PathFollowTest, SlowDownCoversTwelvePointSixAndReviveGoesBack) {
    game::PathFollow f;
    f.speed = 8.4f;
    f.SlowDown();
    // 8.4 / 3 = 2.8 units per second squared, so a full stop takes three seconds.
    EXPECT_FLOAT_EQ(f.slowingDownSpeed, 2.8f);
    // Update is called directly here, without the frame loop, so the frame time has to be set by
    // hand.
    engine::Time::deltaTime = 1.0f / 60.0f;
    double covered = 0.0;
    for (int k = 0; k < 180; ++k) {
        const float before = f.speed;
        f.Update();
        // Averaging the speed before and after each update is exact for a linear fall, giving 8.4
        // / 2 × 3 = 12.6 over the 180 updates.
        covered += 0.5 * (before + f.speed) / 60.0;
    }
    EXPECT_NEAR(f.speed, 0.0f, 1e-4f);
    EXPECT_NEAR(covered, 12.6, 0.01);

    // Full stop (k = 1): back 12.6 units in 3 s, peaking at 8.4 half-way.
    f.pathPoints.assign(100, glm::vec3(0.0f));
    f.currPoint = 50;
    f.speed = 0.0f;
    f.Revive();
    EXPECT_NEAR(f.revivalDistance, 12.6f, 1e-4f);
    EXPECT_NEAR(f.averageRevivalSpeed, 4.2f, 1e-5f);
    // Reviving moves the index two points back, and RevivalCompleted returns it to 50.
    EXPECT_EQ(f.currPoint, 48);
    double back = 0.0;
    float peak = 0.0f;
    int updates = 0;
    while (f.isReviving && updates < 200) {
        f.Update();
        back += f.speed / 60.0;
        peak = std::max(peak, f.speed);
        ++updates;
    }
    // Three seconds are 180 updates; one more is allowed for rounding in the summed frame times.
    EXPECT_LE(updates, 181);
    EXPECT_NEAR(peak, 8.4f, 1e-3f);
    EXPECT_NEAR(back, 12.6, 0.01);
    EXPECT_FALSE(f.isReviving);
    f.RevivalCompleted();
    EXPECT_EQ(f.currPoint, 50);
    EXPECT_FLOAT_EQ(f.speed, 8.4f);

    // Half the speed lost (k = 0.5).
    f.speed = 8.4f;
    f.SlowDown();
    f.speed = 4.2f;
    f.Revive();
    // Falling from 8.4 to 4.2 takes 1.5 s at an average of 6.3, so 9.45 units were covered and
    // have to be gone back.
    EXPECT_NEAR(f.revivalDistance, 9.45f, 1e-4f);
}

TEST_F(PathFollowTest, ReviveWithoutSlowDownOrNearTheFirstPointStaysSafe) {
    game::PathFollow f;
    f.pathPoints.assign(10, glm::vec3(0.0f));
    f.currPoint = 1;
    f.speed = 8.4f;
    f.Revive();  // no slow-down before: nothing to go back
    EXPECT_FLOAT_EQ(f.revivalDistance, 0.0f);
    // A zero distance over a zero time would give NaN, which would then spread into the speed.
    EXPECT_FALSE(std::isnan(f.averageRevivalSpeed));
    // Two points back from 1 would be −1, so the index is held at 0.
    EXPECT_EQ(f.currPoint, 0);
}

TEST_F(PathFollowTest, MakeEmHighRaisesLevelPointsByHalfTheBall) {
    // A linked ball raises by half its diameter; without one, or once it is gone, by half a unit.
    enum class Link { none, ball, destroyedBall };
    struct Case { Link link; float raise; };
    for (const Case c : {Case{Link::none, 0.5f}, Case{Link::ball, 1.0f}, Case{Link::destroyedBall, 0.5f}}) {
        SCOPED_TRACE(static_cast<int>(c.link));
        game::PathFollow f;
        if (c.link != Link::none) {
            engine::GameObject* o = engine::GameObject::Create("Ball");
            auto* ball = o->AddComponent<SizedBall>();
            ball->scaleY = 2.0f;
            f.ball = ball;
            // Immediate destruction leaves the follower with a link to a ball that no longer
            // exists, and it must fall back to half a unit without reading the scale.
            if (c.link == Link::destroyedBall) engine::DestroyImmediate(o);
        }
        std::vector<glm::vec3> pts;
        for (int k = 0; k < 10; ++k) pts.push_back({0.21f * k, 2.0f, 0.0f});
        // One spacing before the first point, this continues the level line backwards, so the
        // raise is straight up and x stays unchanged.
        f.lastLowerPoint = {-0.21f, 2.0f, 0.0f};
        const auto raised = f.MakeEmHigh(pts);
        ASSERT_EQ(raised.size(), pts.size());
        for (size_t k = 0; k < pts.size(); ++k) {
            EXPECT_NEAR(raised[k].y - pts[k].y, c.raise, 1e-6f);
            EXPECT_NEAR(raised[k].x, pts[k].x, 1e-6f);
        }
        // The unraised last point is kept, ready to be the predecessor of the next batch.
        EXPECT_EQ(f.lastLowerPoint, pts.back());
    }
}

TEST_F(PathFollowTest, PassesPointsPerSecondTimesTheMultiplier) {
    game::TimeHandler timeHandler;
    for (const float multiplier : {1.0f, 1.5f}) {
        SCOPED_TRACE(multiplier);
        game::TimeHandler::instance = &timeHandler;
        timeHandler.speedDestination = multiplier;
        timeHandler.SetTimeMultiplier(multiplier);
        Build(6);
        Lay();
        pf->SetEnabled(true);
        // The follower does not start at zero, so progress is counted from here. The count also
        // relies on no segment being deleted meanwhile, as that would lower the index.
        const int first = pf->currPoint;
        Frames(60 * 4);
        const float perSecond = static_cast<float>(pf->currPoint - first) / 4.0f;
        // Expected are 40 and 60 points a second; a tolerance of 1 allows four points over the
        // four seconds.
        EXPECT_NEAR(perSecond, pf->pointsPerSecond * multiplier, 1.0f);
        // The body follows the points: it stays within a step of the road.
        EXPECT_LT(glm::distance(body->position(), pf->pathPoints[static_cast<size_t>(pf->currPoint)]), 0.3f);
    }
}

TEST_F(PathFollowTest, TheLastPointStopsTheFollower) {
    Build(3);
    Lay();
    pf->SetEnabled(true);
    pf->currPoint = static_cast<int>(pf->pathPoints.size()) - 1;
    // The body is moved along with the index, so it has already reached the last point and does
    // not have to travel the whole road.
    body->Teleport(pf->pathPoints.back());
    Frames(5);
    EXPECT_EQ(pf->currPoint, -1);
    Frames(5);
    // Once at −1 the follower must stay there: later frames may neither restart it nor use −1 as
    // an index.
    EXPECT_EQ(pf->currPoint, -1);
}
