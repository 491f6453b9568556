// The path creator: random anchors ahead of the heading frame, pillars along the terrain
// normal, one pillar per anchor, and segment removal with the pillar going a frame later.
#include <gtest/gtest.h>

#include "TrackFixture.h"
#include "engine/core/Log.h"

namespace {

class PathCreatorTest : public TrackTest {};

}  // namespace

TEST_F(PathCreatorTest, BorderInterpolatesTheSideRange) {
    Build();
    struct Case { float refPos, want; };
    for (const Case c : {Case{42.0f, 0.0f}, Case{49.0f, 4.9f}, Case{45.5f, 2.45f}})
        EXPECT_NEAR(pc->Border(c.refPos, 0.0f, 4.9f), c.want, 1e-5f) << c.refPos;
}

TEST_F(PathCreatorTest, FlatPositionsLieInTheWedgeAhead) {
    Build();
    for (int k = 0; k < 500; ++k) {
        const glm::vec3 p = pc->ranFlatPos();
        ASSERT_GE(p.x, 42.0f);
        ASSERT_LE(p.x, 49.0f);
        ASSERT_EQ(p.y, 0.0f);
        ASSERT_LE(std::abs(p.z), 0.7f * (p.x - 42.0f) + 1e-4f);
    }
}

TEST_F(PathCreatorTest, PillarStandsAlongTheNormalAndCarriesTheAnchor) {
    struct Case {
        const char* name;
        std::function<float(float, float)> height;
        glm::vec3 up;
        glm::vec3 across;
    };
    const Case cases[] = {
        {"rising along x", [](float x, float) { return 0.5f * x; }, glm::normalize(glm::vec3(-0.005f, 0.01f, 0.0f)),
         {0.0f, 0.0f, 1.0f}},
        // A level patch gives no across direction from the normal: the world x axis serves.
        {"level", [](float, float) { return 3.0f; }, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(5, c.height);
        const glm::vec3 anchor = pc->RandomPos(false, true);
        ASSERT_EQ(pc->pillars.size(), 1u);
        engine::Transform* t = pc->pillars[0]->transform();
        const glm::vec3 up = t->up();
        const glm::vec3 right = t->right();
        EXPECT_NEAR(glm::distance(up, c.up), 0.0f, 1e-4f);
        EXPECT_NEAR(glm::distance(right, c.across), 0.0f, 1e-4f);
        EXPECT_NEAR(right.y, 0.0f, 1e-6f);
        // Sizes 0.3 … 0.35 of the world unit: the pillar is 2.1 … 2.45 tall and the anchor
        // stands a tenth of its height above its top, 19.1 s along up and 3 s across.
        const float s = t->localScale().x;
        const float size = s * 18.0f / 7.0f;
        EXPECT_GE(size, 0.3f - 1e-6f);
        EXPECT_LE(size, 0.35f + 1e-6f);
        const glm::vec3 ground(0.0f, c.height(0.0f, 0.0f), 0.0f);
        EXPECT_NEAR(glm::dot(anchor - ground, up), 19.1f * s, 1e-4f);
        EXPECT_NEAR(glm::dot(anchor - ground, right), 3.0f * s, 1e-4f);
        const glm::vec3 top = t->position() + 18.0f * s * up;
        EXPECT_NEAR(glm::distance(anchor, top), 0.1f * 18.0f * s, 1e-4f);
        pc->Clear();
        Frames(1);
    }
    // The worked ends of the range: along up and across the slope.
    for (const auto& [size, along, side] : {std::tuple{0.3f, 2.228f, 0.35f}, std::tuple{0.35f, 2.600f, 0.408f}}) {
        const float s = size * 7.0f / 18.0f;
        EXPECT_NEAR(19.1f * s, along, 1e-3f);
        EXPECT_NEAR(3.0f * s, side, 1e-3f);
    }
}

TEST_F(PathCreatorTest, CreatePathLaysSegmentsOnePillarPerAnchor) {
    Build(5);
    Lay();
    ASSERT_TRUE(pc->path);
    EXPECT_EQ(pc->path->NumSegments(), 6);
    EXPECT_EQ(pc->pillars.size(), 7u);
    EXPECT_EQ(pc->startPos, pc->path->points[0]);
    // The first anchor stands over the origin (offset only by its own pillar).
    EXPECT_LT(glm::length(glm::vec2(pc->startPos.x, pc->startPos.z)), 0.5f);
    // The second heads along world x.
    EXPECT_GT(pc->path->points[3].x, 41.0f);
    EXPECT_LT(pc->path->points[3].x, 50.0f);
}

TEST_F(PathCreatorTest, DeleteThenAddKeepsCountsAndDestroysThePillarNextFrame) {
    Build(5);
    Lay();
    engine::Handle<engine::GameObject> first = pc->pillars.front();
    pc->DeleteSegments(1);
    pc->AddSegments(1);
    EXPECT_EQ(pc->path->NumSegments(), 6);
    EXPECT_EQ(pc->pillars.size(), 7u);
    EXPECT_TRUE(first);
    Frames(1);
    EXPECT_FALSE(first);
    EXPECT_TRUE(pc->objectsToDestroy.empty());
}

TEST_F(PathCreatorTest, ClearThenCreateStartsAtTheOriginHeadingAlongX) {
    Build(4);
    Lay();
    for (int k = 0; k < 3; ++k) {
        pc->DeleteSegments(1);
        pc->AddSegments(1);
    }
    pf->Clear();
    rc->Clear();
    pc->Clear();
    EXPECT_TRUE(pc->path->points.empty());
    EXPECT_TRUE(pc->pillars.empty());
    Lay();
    EXPECT_LT(glm::length(glm::vec2(pc->startPos.x, pc->startPos.z)), 0.5f);
    EXPECT_GT(pc->path->points[3].x, 41.0f);
    EXPECT_LT(pc->path->points[3].x, 50.0f);
    EXPECT_EQ(pc->pillars.size(), 6u);
}

TEST_F(PathCreatorTest, TooShortARoadFromTheWorldIsLengthenedWithOneLine) {
    engine::Log::BeginCapture();
    Build(1);
    Lay();
    const auto lines = engine::Log::EndCapture();
    EXPECT_EQ(pc->path->NumSegments(), game::PathCreator::minPathSegments + 1);
    bool said = false;
    for (const auto& l : lines) said |= l.find("pathSegments 1") != std::string::npos;
    EXPECT_TRUE(said);
}
