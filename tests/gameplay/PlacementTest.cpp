/*
 * Checks how obstacles are spread along road segments: which slots are filled, how the counters
 * move on and how old segments are dropped. The fixture tests write the handler's public counters
 * directly and then feed straight segments to PlaceSegment, whose effects carry over from call to
 * call, so the order of calls decides the result. Tests that count slots put currPointIndex back
 * to 0 before a 20-point segment, which makes one call equal one slot.
 */
#include <cmath>

#include "GameplayFixture.h"
#include "game/gameplay/Obstacle.h"

using game::PlacingHandler;

TEST_F(GameplayTest, PlacementCarriesOverflowIntoNextSegment) {
    PlacingHandler* ph = MakePlacing();
    ph->obstaclesPerSong = 1000;
    ph->currPointIndex = 40;
    // The single slot at 40 moves the index past the segment's 50 points, and the excess of 10
    // becomes the start in the next segment.
    ph->PlaceSegment(Straight(50), false);
    EXPECT_EQ(ph->currPointIndex, 10);
    EXPECT_EQ(ph->currBeat, 1);
    EXPECT_EQ(ph->difficultyStep, 1);
    EXPECT_EQ(ph->currSegment, 1);
}

TEST(Placement, DifficultyLevelAndFirstSlotTemplates) {
    EXPECT_FLOAT_EQ(PlacingHandler::DifficultyLevel(0), 0.3f);
    EXPECT_FLOAT_EQ(PlacingHandler::DifficultyLevel(70), 1.0f);
    EXPECT_FLOAT_EQ(PlacingHandler::DifficultyLevel(500), 1.0f);
    // At difficulty 0.3 of ten templates only 0 … 3 can be drawn.
    EXPECT_EQ(PlacingHandler::TemplateIndex(0.3f, 10), 3);
    EXPECT_EQ(PlacingHandler::TemplateIndex(0.0f, 10), 0);
    EXPECT_EQ(PlacingHandler::TemplateIndex(1.0f, 10), 9);  // the top end stays inside the array
}

TEST_F(GameplayTest, PlacementSlotSequenceAndSongStructure) {
    struct Case {
        int perSong, perWait, slots;
        std::vector<int> placing;  // slot numbers (1-based) that may place
    };
    // With 5 and 3, the counter reads n + 1 after slot n, so slot 4 leaves it at 5. Slot 5 then
    // wraps it to 1 - 3 = -2, slot 6 gives -1, and slot 7 reaches 0 and places again.
    const Case cases[] = {
        {5, 3, 8, {1, 2, 3, 4, 7, 8}},
    };
    for (const Case& c : cases) {
        PlacingHandler* ph = MakePlacing();
        ph->everySecond = false;
        ph->OnSongChanged(c.perSong, c.perWait);
        ph->SetMeOnFire();
        ph->currPointIndex = 0;
        std::vector<int> placed;
        std::vector<std::pair<int, int>> beatSide;
        for (int slot = 1; slot <= c.slots; ++slot) {
            // Read before the call, since placing moves both values on to the next slot.
            beatSide.emplace_back(ph->currBeat, ph->currSide);
            ph->currPointIndex = 0;
            ph->PlaceSegment(Straight(20));
            // A slot that places nothing still appends an empty entry, so back() belongs to this
            // slot.
            if (!ph->objectsInSegment.back().empty()) placed.push_back(slot);
        }
        EXPECT_EQ(placed, c.placing);
        const std::vector<std::pair<int, int>> expected{{0, 0}, {1, 1}, {0, 1}, {1, 0}, {0, 0}};
        const std::vector<std::pair<int, int>> firstFive(beatSide.begin(), beatSide.begin() + 5);
        EXPECT_EQ(firstFive, expected);
    }
}

TEST_F(GameplayTest, PlacementLongSongWrapsAfterItsLastSlot) {
    PlacingHandler* ph = MakePlacing();
    ph->OnSongChanged(361, 7);
    ph->SetMeOnFire();
    std::vector<int> numbers;
    for (int slot = 1; slot <= 367; ++slot) {
        ph->currPointIndex = 0;
        ph->PlaceSegment(Straight(20), false);
        numbers.push_back(ph->obstacleNumber);
    }
    EXPECT_EQ(numbers[359], 361);  // slot 360 still places
    EXPECT_EQ(numbers[360], -6);   // slot 361 wraps
    EXPECT_EQ(numbers[365], -1);
    EXPECT_EQ(numbers[366], 0);    // slot 367 may place again
}

TEST_F(GameplayTest, NearestObjectEmptyAndTies) {
    PlacingHandler* ph = MakePlacing();
    EXPECT_EQ(ph->NearestObject({0, 0, 0}), nullptr);
    auto* a = engine::GameObject::Create("A");
    auto* b = engine::GameObject::Create("B");
    a->transform()->SetPosition({1, 0, 0});
    b->transform()->SetPosition({-1, 0, 0});
    ph->objectsInSegment = {{a}, {b}};
    // Both are at distance 1; the tie goes to the earlier segment.
    EXPECT_EQ(ph->NearestObject({0, 0, 0}), a);
    EXPECT_EQ(ph->NearestObject({-0.5f, 0, 0}), b);
}

TEST_F(GameplayTest, DeleteLastObjectsSkipsCollectedAndDropsEntries) {
    PlacingHandler* ph = MakePlacing();
    ph->obstaclesPerSong = 1000;
    ph->SetMeOnFire();
    ph->currPointIndex = 0;
    ph->PlaceSegment(Straight(200));
    ph->PlaceSegment(Straight(200, 42.0f));
    ASSERT_EQ(ph->objectsInSegment.size(), 2u);
    // The handles stay in the list while their objects go, so the deletion below has to cope with
    // empty handles.
    for (auto& h : ph->objectsInSegment[0]) engine::Destroy(h.Get());  // everything collected
    Frames(1);
    const float world = ph->worldIndex;
    ph->DeleteLastObjects();
    EXPECT_EQ(ph->objectsInSegment.size(), 1u);
    EXPECT_FLOAT_EQ(ph->worldIndex, world - 200.0f);
    EXPECT_EQ(ph->currSegment, 1);
}

TEST_F(GameplayTest, SameSeedSamePlacementHash) {
    auto run = [this] {
        engine::FrameLoop::Reset();
        engine::Random::Seed(7);
        PlacingHandler* ph = MakePlacing();
        ph->OnSongChanged(361, 7);
        ph->SetMeOnFire();
        for (int s = 0; s < 4; ++s) ph->PlaceSegment(Straight(300, 63.0f * static_cast<float>(s)));
        // Guards against two almost empty placements, whose equal hashes would prove little.
        EXPECT_GT(ph->CountObstacles(), 10);
        return ph->PlacementHash();
    };
    const uint64_t first = run();
    EXPECT_EQ(first, run());
}
