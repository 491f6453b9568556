#include <cmath>

#include "GameplayFixture.h"
#include "engine/core/Maths.h"
#include "game/gameplay/Obstacle.h"
#include "game/gameplay/Slap.h"
#include "game/gameplay/Slide.h"
#include "game/gameplay/Swing.h"
#include "game/track/RoadCreator.h"

namespace {
// The lateral position across the road (x, road along z) of a world point.
float Across(glm::vec3 p) { return p.x; }
}  // namespace

TEST(Obstacle, WaveFunctions) {
    EXPECT_FLOAT_EQ(game::Obstacle::P(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(game::Obstacle::P(2.0f), 2.0f);
    EXPECT_FLOAT_EQ(game::Obstacle::P(6.0f), 2.0f);
    EXPECT_FLOAT_EQ(game::Obstacle::P(-1.0f), 1.0f);
    EXPECT_NEAR(game::Obstacle::T(0.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(game::Obstacle::T(3.14159265f), -1.0f, 1e-3f);
}

// Each moving kind, started at every (currBeat, currSide), has its arrival pose at time 0
// and keeps it after a tempo change.
TEST_F(GameplayTest, ObstacleArrivalPoses) {
    game::PlacingHandler* ph = MakePlacing();
    mess.isPlaying = true;
    struct Case {
        int beat, side;
        float slapAngle, swingAngle, slideAcross;  // slideAcross in half road widths
    };
    const Case cases[] = {{0, 0, -90, -90, -1}, {0, 1, 90, 90, 1}, {1, 0, 0, 0, 0}, {1, 1, 0, 0, 0}};
    const float half = game::RoadCreator::roadWidth * 0.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "beat " << c.beat << " side " << c.side);
        ph->currBeat = c.beat;
        ph->currSide = c.side;
        ph->timeToGo = 2.0f;
        auto* slap = engine::Instantiate(templates.slap, glm::vec3(0), glm::quat(1, 0, 0, 0))->GetComponent<game::Slap>();
        auto* swing = engine::Instantiate(templates.swing, glm::vec3(0), glm::quat(1, 0, 0, 0))->GetComponent<game::Swing>();
        auto* slide = engine::Instantiate(templates.slide, glm::vec3(0), glm::quat(1, 0, 0, 0))->GetComponent<game::Slide>();
        for (game::Obstacle* o : std::initializer_list<game::Obstacle*>{slap, swing, slide}) o->StartMe();
        // Arrival: time 0 (the step in StartMe used no frame time here).
        slap->time = swing->time = slide->time = 0.0f;
        EXPECT_NEAR(slap->angleOverTime(), c.slapAngle, 1e-3f);
        EXPECT_NEAR(swing->angleOverTime(), c.swingAngle, 1e-3f);
        const float reach = half - slide->originalSize.z * 0.5f * slide->transform()->localScale().z;
        EXPECT_NEAR(Across(slide->positionOverTime()), c.slideAcross * reach, 1e-3f);
        EXPECT_EQ(slap->arrivalSide, static_cast<int>(c.slapAngle / 90.0f));
        // A tempo change with the matching new arrival time keeps the pose at arrival.
        game::PlacingHandler::instance->timeToGo = 1.5f;
        slap->AdaptToBeat();
        slap->time = 0.0f;
        EXPECT_NEAR(slap->angleOverTime(), c.slapAngle, 1e-3f);
    }
}

TEST_F(GameplayTest, SlapStartsAtPeakAndSweepsOnTheBeat) {
    game::PlacingHandler* ph = MakePlacing();
    ph->currBeat = 0;
    ph->currSide = 1;
    ph->timeToGo = 2.0f;
    auto* slap = engine::Instantiate(templates.slap, glm::vec3(0), glm::quat(1, 0, 0, 0))->GetComponent<game::Slap>();
    slap->StartMe();
    EXPECT_FLOAT_EQ(slap->destination, 1.0f);
    EXPECT_NEAR(slap->angleOverTime(), 90.0f, 1e-3f);  // P(6) = 2 with B = 2
    slap->time = 1.0f;                                    // two beats later
    EXPECT_NEAR(slap->angleOverTime(), -90.0f, 1e-3f);
}

TEST_F(GameplayTest, ObstaclesFreezeWhilePaused) {
    game::PlacingHandler* ph = MakePlacing();
    ph->timeToGo = 2.0f;
    auto* slap = engine::Instantiate(templates.slap, glm::vec3(0), glm::quat(1, 0, 0, 0))->GetComponent<game::Slap>();
    slap->StartMe();
    mess.isPlaying = true;
    mess.isPaused = true;
    Frames(10);
    EXPECT_FLOAT_EQ(slap->time, 2.0f);
    mess.isPaused = false;
    Frames(10);
    EXPECT_LT(slap->time, 2.0f);
}
