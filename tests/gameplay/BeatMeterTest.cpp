// The pass moment: where between two physics steps the follower crosses an obstacle's point.
#include <gtest/gtest.h>

#include "game/gameplay/BeatMeter.h"

using game::BeatMeter;

TEST(BeatMeter, CrossingFractionBetweenTwoSteps) {
    const glm::vec3 z(0.0f, 0.0f, 1.0f);
    struct Case {
        const char* name;
        glm::vec3 before, after, point;
        float fraction;  // negative: not crossed in this step
    } cases[] = {
        {"a quarter in", {0, 0, -1}, {0, 0, 3}, {0, 0, 0}, 0.25f},
        {"ends on the point", {0, 0, -2}, {0, 0, 0}, {0, 0, 0}, 1.0f},
        {"sideways offset does not matter", {0, 0, -1}, {0, 0, 1}, {5, 2, 0}, 0.5f},
        {"not reached yet", {0, 0, -3}, {0, 0, -1}, {0, 0, 0}, -1.0f},
        {"passed before", {0, 0, 0}, {0, 0, 2}, {0, 0, 0}, -1.0f},
        {"moving back", {0, 0, 1}, {0, 0, -1}, {0, 0, 0}, -1.0f},
    };
    for (const Case& c : cases) {
        const float f = BeatMeter::CrossingFraction(c.before, c.after, c.point, z);
        if (c.fraction < 0.0f) EXPECT_LT(f, 0.0f) << c.name;
        else EXPECT_FLOAT_EQ(f, c.fraction) << c.name;
    }
}
