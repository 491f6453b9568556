#include <gtest/gtest.h>

#include "engine/physics/BoxCollider.h"
#include "WorldFixture.h"
#include "game/world/RoadCorridor.h"

using game::ChunkKey;
using game::PlantRef;
using game::VegetationData;
using game::VegetationHandler;

namespace {

// Three distinct stand-in templates.
class ChoiceTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        for (int i = 0; i < 3; ++i) t[i] = engine::GameObject::Create(kNames[i]);
    }
    PlantRef Ref(int i) const { return PlantRef{kNames[i], t[i]}; }
    static constexpr const char* kNames[3] = {"t0", "t1", "t2"};
    const engine::GameObject* Choose(const VegetationData& d, float hitY, float u, float minH = 0.0f,
                                     float maxH = 100.0f, bool* noRule = nullptr) const {
        bool none = false;
        auto* r = VegetationHandler::ChooseTemplate(d, glm::vec3(3.0f, 0.0f, 8.0f), hitY, minH, maxH,
                                                    [u] { return u; }, none);
        if (noRule) *noRule = none;
        return r;
    }
    engine::GameObject* t[3] = {};
};

}  // namespace

TEST_F(ChoiceTest, RandomKindFollowsCumulativeProbabilities) {
    VegetationData d;
    d.multiSortVegetation = {Ref(0), Ref(1), Ref(2)};
    d.multiAddedProbabilities = {0.3f, 0.3f, 1.0f};
    for (float u = 0.0f; u <= 1.0f; u += 0.05f) {
        const engine::GameObject* chosen = Choose(d, 0.0f, u);
        EXPECT_NE(chosen, t[1]) << u;  // an entry equal to the one before is never chosen
        EXPECT_EQ(chosen, u <= 0.3f ? t[0] : t[2]) << u;
    }
    d.multiAddedProbabilities = {0.2f, 0.4f, 0.6f};
    EXPECT_EQ(Choose(d, 0.0f, 0.9f), nullptr);
}

TEST_F(ChoiceTest, HeightBandsPickTheirTables) {
    VegetationData d;
    d.floorBasedStartHeights = {0.0f, 0.4f, 0.7f};
    d.floorBasedVegetationFirst = {Ref(0)};
    d.floorAddedProbabilitiesFirst = {1.0f};
    d.floorBasedVegetationSecond = {Ref(1)};
    d.floorAddedProbabilitiesSecond = {1.0f};
    d.floorBasedVegetationThird = {Ref(2)};
    d.floorAddedProbabilitiesThird = {1.0f};
    struct Case {
        float minH, maxH, hitY;
        int expected;
    };
    const Case cases[] = {
        {0, 100, 10, 0}, {0, 100, 50, 1}, {0, 100, 90, 2}, {0, 100, 100, 2},
        // The band is the hit's place between the world's lowest and highest height.
        {10, 110, 60, 1}, {10, 110, 20, 0}, {-50, 50, 30, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(Choose(d, c.hitY, 0.5f, c.minH, c.maxH), t[c.expected]) << c.hitY;
    EXPECT_EQ(Choose(d, -10.0f, 0.5f), nullptr);  // below the first band
}

TEST_F(ChoiceTest, TwoKindsNeedExactlyTwoTemplates) {
    VegetationData d;
    d.multiSortVegetation = {Ref(2)};
    d.multiAddedProbabilities = {1.0f};
    for (size_t n : {1u, 3u}) {
        d.twoSortVegetation.assign({Ref(0), Ref(1), Ref(0)});
        d.twoSortVegetation.resize(n);
        EXPECT_EQ(Choose(d, 0.0f, 0.5f), t[2]) << n;
    }
    d.twoSortVegetation = {Ref(0), Ref(1)};
    d.firstSortProbability = -1.0f;
    EXPECT_EQ(Choose(d, 0.0f, 0.5f), t[1]);
    d.firstSortProbability = 2.0f;
    EXPECT_EQ(Choose(d, 0.0f, 0.5f), t[0]);

    bool noRule = false;
    EXPECT_EQ(Choose(VegetationData{}, 0.0f, 0.5f, 0.0f, 1.0f, &noRule), nullptr);
    EXPECT_TRUE(noRule);
}

// A flat ground box stands in for the terrain under part of the region.
class PlacementTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        world = ShippedWorlds().at(0);
        game::PlantTemplates::Build(world);
        auto* go = engine::GameObject::Create("handler");
        handler = go->AddComponent<VegetationHandler>();
        VegetationHandler::instance = handler;
        VegetationHandler::vegetationData = world.vegetationData;
        VegetationHandler::vegetationData.radius = 4.0f;
        VegetationHandler::minHeight = 0.0f;
        VegetationHandler::maxHeight = 10.0f;
        handler->StartMe();
    }
    void Ground(glm::vec3 centre, glm::vec3 size) {
        auto* g = engine::GameObject::Create("ground");
        g->transform()->SetPosition(centre);
        g->AddComponent<engine::BoxCollider>()->SetSize(size);
    }
    // Requests one chunk's plants and runs frames until the holder comes back.
    engine::GameObject* Place(glm::vec2 centre, glm::vec2 size = glm::vec2(40.0f)) {
        holder = nullptr;
        handler->RequestVegetation(1.0f, size, centre, [this](engine::GameObject* h) { holder = h; });
        for (int i = 0; i < 50 && !holder; ++i) Steps(1);
        return holder.Get();
    }
    static int Plants(engine::GameObject* h) { return h ? h->transform()->childCount() : -1; }

    game::Data world;
    VegetationHandler* handler = nullptr;
    engine::Handle<engine::GameObject> holder;
};

TEST_F(PlacementTest, PlantsStandOnTheGroundAndOnlyWhereItIs) {
    // Covers x in [−20, 10] of the chunk: the samples over x > 10 find no terrain.
    Ground({-5.0f, -0.5f, 0.0f}, {30.0f, 1.0f, 40.0f});
    engine::GameObject* h = Place(glm::vec2(0.0f));
    ASSERT_NE(h, nullptr);
    auto points = handler->GeneratedPointsOf(ChunkKey{0, 0});
    ASSERT_TRUE(points);
    int overGround = 0;
    for (glm::vec3 p : points->points) overGround += p.x <= 10.0f;
    ASSERT_GT(overGround, 5);
    EXPECT_EQ(Plants(h), overGround);
    for (engine::Transform* plant : h->transform()->Children()) {
        EXPECT_LE(plant->position().x, 10.0f);
        EXPECT_NEAR(plant->position().y, 0.0f, 1e-3f);
        EXPECT_TRUE(plant->gameObject()->CompareTag("Vegetation"));
    }
}

// A bent road through a seeded chunk: whichever comes first, the plants or the road, no plant
// ends with its canopy within the band around the road's curve, and plants stand elsewhere.
TEST_F(PlacementTest, NoPlantStandsInTheRoadBand) {
    // A quarter circle of radius 15 about (−20, −20), sampled densely.
    const glm::vec2 centre(-20.0f, -20.0f);
    const float radius = 15.0f;
    std::vector<glm::vec3> arc;
    for (int k = 0; k <= 200; ++k) {
        const float a = 1.5707963f * static_cast<float>(k) / 200.0f;
        arc.push_back({centre.x + radius * std::cos(a), 0.0f, centre.y + radius * std::sin(a)});
    }
    // Plan distance from the arc, for trunks within its quarter.
    auto fromArc = [&](glm::vec3 p) {
        const glm::vec2 d = glm::vec2(p.x, p.z) - centre;
        if (d.x < 0.0f || d.y < 0.0f) return 1e9f;
        return std::abs(glm::length(d) - radius);
    };
    Ground({0.0f, -0.5f, 0.0f}, {60.0f, 1.0f, 60.0f});
    struct Case { const char* what; bool roadFirst; };
    for (const Case c : {Case{"plants, then the road", false}, Case{"the road, then plants", true}}) {
        engine::Random::Seed(99);
        game::RoadCorridor::Clear();
        game::RoadCorridor::halfWidth = 1.092f;
        if (c.roadFirst) game::RoadCorridor::AddSegment(arc);
        engine::GameObject* h = Place(glm::vec2(0.0f));
        ASSERT_NE(h, nullptr) << c.what;
        const int placed = Plants(h);
        if (!c.roadFirst) {
            game::RoadCorridor::AddSegment(arc);
            EXPECT_GT(game::RoadCorridor::ClearPlantsAlongNewest(), 0) << c.what;
            Steps(1);
        }
        EXPECT_GT(Plants(h), 10) << c.what << " of " << placed;
        for (engine::Transform* plant : h->transform()->Children()) {
            const float reach = game::RoadCorridor::PlantReach(*plant->gameObject());
            EXPECT_GT(reach, 0.0f);
            EXPECT_GE(fromArc(plant->position()), game::RoadCorridor::halfWidth + reach - 0.05f) << c.what;
        }
        engine::Destroy(h);
        Steps(1);
    }
    game::RoadCorridor::Clear();
}

TEST_F(PlacementTest, EmptySampleListGivesAnEmptyHolderAtOnce) {
    handler->RequestVegetation(1.0f, glm::vec2(1.0f), glm::vec2(0.0f), [this](engine::GameObject* h) { holder = h; });
    ASSERT_TRUE(holder);  // before the request returned
    EXPECT_EQ(Plants(holder.Get()), 0);
}

TEST_F(PlacementTest, NoRuleLogsOncePerPointAndPlacesNothing) {
    Ground({0.0f, -0.5f, 0.0f}, {100.0f, 1.0f, 100.0f});
    VegetationHandler::vegetationData = VegetationData{};
    VegetationHandler::vegetationData.radius = 6.0f;
    engine::GameObject* h = Place(glm::vec2(0.0f));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Plants(h), 0);
    int lines = 0;
    for (const std::string& l : engine::Log::Captured()) lines += l == VegetationHandler::kNoTypeMessage;
    EXPECT_EQ(lines, int(handler->GeneratedPointsOf(ChunkKey{0, 0})->points.size()));
}

// A chunk removed after its sampling finished, before the main thread took the result, gets
// no plants either (the worker may well finish before the chunk goes).
TEST_F(PlacementTest, ThreadedResultOfAChunkRemovedBeforeDeliveryIsDropped) {
    Ground({0.0f, -0.5f, 0.0f}, {400.0f, 1.0f, 400.0f});
    handler->useThreading = true;
    std::vector<engine::Handle<engine::GameObject>> holders;
    handler->RequestVegetation(1.0f, glm::vec2(40.0f), glm::vec2(0.0f),
                               [&holders](engine::GameObject* h) { holders.push_back(h); });
    handler->JoinWorkers();
    ASSERT_TRUE(handler->HasGeneratedPoints(ChunkKey{0, 0}));
    handler->RemoveGeneratedPoints(ChunkKey{0, 0});
    Steps(20);
    EXPECT_TRUE(holders.empty());
}

TEST_F(PlacementTest, ThreadedSamplingDeliversOnTheMainThreadAndDropsRemovedChunks) {
    Ground({0.0f, -0.5f, 0.0f}, {400.0f, 1.0f, 400.0f});
    handler->useThreading = true;
    std::vector<engine::Handle<engine::GameObject>> holders;
    auto keep = [&holders](engine::GameObject* h) { holders.push_back(h); };
    // East after west, each after the other's sampling: the second sees the first.
    handler->RequestVegetation(1.0f, glm::vec2(40.0f), glm::vec2(0.0f), keep);
    handler->JoinWorkers();
    handler->RequestVegetation(1.0f, glm::vec2(40.0f), glm::vec2(40.0f, 0.0f), keep);
    handler->JoinWorkers();
    EXPECT_TRUE(holders.empty());  // nothing is delivered off the main thread
    // A chunk removed while its sampling runs leaves nothing behind.
    handler->RequestVegetation(1.0f, glm::vec2(40.0f), glm::vec2(-40.0f, 0.0f), keep);
    handler->RemoveGeneratedPoints(ChunkKey{-1, 0});
    handler->JoinWorkers();
    EXPECT_FALSE(handler->HasGeneratedPoints(ChunkKey{-1, 0}));
    for (int i = 0; i < 20 && holders.size() < 2; ++i) Steps(1);
    ASSERT_EQ(holders.size(), 2u);
    Steps(5);
    EXPECT_EQ(holders.size(), 2u);
    auto a = handler->GeneratedPointsOf(ChunkKey{0, 0});
    auto b = handler->GeneratedPointsOf(ChunkKey{1, 0});
    ASSERT_TRUE(a && b);
    for (glm::vec3 p : b->points)
        for (glm::vec3 q : a->points) ASSERT_GE(glm::distance(p, q), 4.0f * 0.9999f);
    handler->Clear();
    EXPECT_EQ(handler->GeneratedChunkCount(), 0u);
}

// A background sampling holds the samples it writes, not the handler: run after the handler
// is gone, it still fills its request (the form that held the handler read freed memory).
TEST_F(PlacementTest, BackgroundSamplingRunsAfterItsHandlerIsGone) {
    auto request = std::make_shared<VegetationHandler::SamplingRequest>(
        handler->PrepareSampling(1.0f, glm::vec2(40.0f), glm::vec2(0.0f)));
    std::function<void()> job = handler->SampleJob(request);
    engine::Handle<VegetationHandler> gone(handler);
    engine::Destroy(handler->gameObject());
    Steps(1);
    handler = nullptr;
    ASSERT_FALSE(gone);
    job();
    ASSERT_EQ(request->points.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    ASSERT_TRUE(request->points.get());
    EXPECT_FALSE(request->points.get()->points.empty());
}
