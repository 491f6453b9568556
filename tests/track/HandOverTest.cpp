// The segment hand-over over a run: its frame order, the road and points staying
// consistent over many hand-overs, stopping it midway, and repeatability for a seed.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "TrackFixture.h"
#include "engine/render/Mesh.h"

namespace {

class HandOverTest : public TrackTest {
protected:
    static constexpr int segments = 4;

    // Build sets the speed that follows from the tempo, so the speed a test wants is assigned
    // last. A higher one, such as 25.2, simply brings the hand-overs sooner. The terrain is a
    // fixed function, which leaves the random seed as the only source of variation between roads.
    void StartRun(float speed) {
        Build(segments, [](float x, float z) { return 1.5f * std::sin(0.02f * x) + std::cos(0.03f * z); });
        Lay();
        pf->SetEnabled(true);
        mess.isPlaying = true;
        pf->speed = speed;
    }

    // The road's mesh data and the follower's lists agree with each other.
    void ExpectConsistent() {
        const auto& m = rc->mesh;
        const int verts = m.VertexCount();
        // Segments are removed from the front by these counts, so a sum that drifts from the total
        // would make a later removal cut in the wrong place.
        ASSERT_EQ(std::accumulate(rc->vertsInSegment.begin(), rc->vertsInSegment.end(), 0), verts);
        ASSERT_EQ(std::accumulate(rc->trisInSegment.begin(), rc->trisInSegment.end(), 0),
                  static_cast<int>(m.tris.size()));
        ASSERT_EQ(m.uvs.size(), static_cast<size_t>(verts));
        ASSERT_EQ(m.vertsPercLength.size(), static_cast<size_t>(verts));
        // Removing the oldest vertices shifts the rest down, so the remaining triangle indices
        // must have been shifted with them.
        for (int t : m.tris) ASSERT_TRUE(t >= 0 && t < verts);
        ASSERT_EQ(rc->colliderObjects.size(), rc->vertsInSegment.size());
        ASSERT_EQ(std::accumulate(pf->segmentNumPoints.begin(), pf->segmentNumPoints.end(), 0),
                  static_cast<int>(pf->pathPoints.size()));
        ASSERT_EQ(pc->pillars.size(), static_cast<size_t>(pc->path->NumSegments() + 1));
    }

    // Hashing the raw bits of each float, in order, makes even a last-digit difference between two
    // roads show up, where a tolerance would hide it. The copy through memcpy reads the bits
    // without breaking aliasing rules.
    static uint64_t Hash(const std::vector<glm::vec3>& pts) {
        uint64_t h = 1469598103934665603ull;
        for (const glm::vec3& p : pts)
            for (float f : {p.x, p.y, p.z}) {
                uint32_t bits;
                std::memcpy(&bits, &f, sizeof bits);
                h = (h ^ bits) * 1099511628211ull;
            }
        return h;
    }
};

}  // namespace

TEST_F(HandOverTest, NewPointsArriveEightFramesAfterTheStart) {
    StartRun(8.4f);
    ASSERT_EQ(pf->segmentNumPoints.size(), static_cast<size_t>(segments));
    int guard = 0;
    engine::Handle<engine::GameObject> oldPillar;
    // The guard allows one minute at 60 frames per second, so a hand-over that never starts fails
    // the test and does not hang it.
    while (!pf->isLoadingSegment && ++guard < 60 * 60) {
        // Taken before each frame, because the frame that starts the hand-over already removes the
        // front pillar.
        oldPillar = pc->pillars.front();
        Frames(1);
    }
    ASSERT_TRUE(pf->isLoadingSegment);
    // The oldest segment is gone at once with its collider; its pillar went in the frame's
    // update, and the new far anchor has its pillar already.
    EXPECT_EQ(pf->segmentNumPoints.size(), static_cast<size_t>(segments - 1));
    EXPECT_EQ(rc->colliderObjects.size(), static_cast<size_t>(segments - 1));
    EXPECT_FALSE(oldPillar);
    EXPECT_EQ(pc->pillars.size(), static_cast<size_t>(pc->path->NumSegments() + 1));
    const auto shown = rc->ShownMesh();
    int frames = 0;
    while (pf->isLoadingSegment && frames < 20) {
        Frames(1);
        ++frames;
        // The flag is tested again because the frame just run may have finished the hand-over,
        // when the count and the mesh have rightly changed.
        if (pf->isLoadingSegment) {
            EXPECT_EQ(pf->segmentNumPoints.size(), static_cast<size_t>(segments - 1));
            EXPECT_EQ(rc->ShownMesh(), shown);  // the old road stays on show meanwhile
        }
    }
    EXPECT_EQ(frames, 8);
    EXPECT_EQ(pf->segmentNumPoints.size(), static_cast<size_t>(segments));
    EXPECT_NE(rc->ShownMesh(), shown);
    ExpectConsistent();
}

TEST_F(HandOverTest, FiftyHandOversKeepRoadAndPointsConsistent) {
    StartRun(25.2f);
    int handOvers = 0;
    bool wasLoading = false;
    int frames = 0;
    while (handOvers < 50 && frames < 60 * 400) {
        Frames(1);
        ++frames;
        if (pf->isLoadingSegment) {
            ASSERT_EQ(pf->segmentNumPoints.size(), static_cast<size_t>(segments - 1));
        } else {
            ASSERT_EQ(pf->segmentNumPoints.size(), static_cast<size_t>(segments));
        }
        // The flag falling from true to false marks one finished hand-over; wasLoading is updated
        // at the end of the loop so that each fall counts once.
        if (wasLoading && !pf->isLoadingSegment) {
            ++handOvers;
            ExpectConsistent();
            // A failed ASSERT inside the helper returns from the helper only, so the test has to
            // stop itself here.
            if (HasFatalFailure()) return;
            // Points stay one spacing apart, across the joins between segments too.
            for (size_t k = 1; k < pf->pathPoints.size(); ++k)
                ASSERT_NEAR(glm::distance(pf->pathPoints[k], pf->pathPoints[k - 1]), 0.21f, 0.001f)
                    << "point " << k << " after hand-over " << handOvers;
            EXPECT_EQ(static_cast<int>(rc->ShownMesh()->triangles().size()), static_cast<int>(rc->mesh.tris.size()));
        }
        wasLoading = pf->isLoadingSegment;
    }
    EXPECT_EQ(handOvers, 50);
    // The follower's index becomes −1 when it runs out of road, so this shows new segments kept
    // arriving in time.
    EXPECT_NE(pf->currPoint, -1);
}

TEST_F(HandOverTest, StoppedMidwayThenClearedLaysAFreshRoad) {
    StartRun(8.4f);
    int guard = 0;
    while (!pf->isLoadingSegment && ++guard < 60 * 60) Frames(1);
    // Three frames out of the eight a hand-over takes leave it clearly unfinished.
    Frames(3);
    ASSERT_TRUE(pf->isLoadingSegment);
    // The run screens stop the routines before a transition, then everything is reset.
    pf->StopAllRoutines();
    rc->StopAllRoutines();
    pc->StopAllRoutines();
    // Twelve frames would be enough to finish, yet the flag stays set because the routines that
    // would clear it no longer run. Clearing and laying anew has to reset it.
    Frames(12);
    EXPECT_TRUE(pf->isLoadingSegment);
    mess.isPlaying = false;
    pf->Clear();
    rc->Clear();
    pc->Clear();
    Lay();
    EXPECT_FALSE(pf->isLoadingSegment);
    EXPECT_EQ(pf->segmentNumPoints.size(), static_cast<size_t>(segments));
    ExpectConsistent();
    Frames(2);
    // A leftover routine from the stopped hand-over would still be counted here and could act on
    // the new road.
    EXPECT_EQ(engine::Routines::ActiveCount(), 0u);
}

TEST_F(HandOverTest, SameSeedSameRoad) {
    auto run = [&] {
        // The loop is reset and the seed set before the road is built, since laying it already
        // draws random anchors.
        engine::FrameLoop::Reset();
        engine::Random::Seed(99);
        StartRun(25.2f);
        // Twenty seconds at 25.2 units per second cover about 504 units. With anchors some 42 to
        // 49 units apart, the comparison spans many hand-overs, not just the first road.
        Frames(60 * 20);
        std::vector<glm::vec3> all = pc->path->points;
        all.insert(all.end(), pf->pathPoints.begin(), pf->pathPoints.end());
        return Hash(all);
    };
    const uint64_t first = run();
    const uint64_t second = run();
    EXPECT_EQ(first, second);
    engine::FrameLoop::Reset();
    engine::Random::Seed(100);
    StartRun(25.2f);
    Frames(60 * 20);
    std::vector<glm::vec3> all = pc->path->points;
    all.insert(all.end(), pf->pathPoints.begin(), pf->pathPoints.end());
    // A different seed must change the hash, otherwise the equality above would also pass for a
    // road that ignores the seed.
    EXPECT_NE(Hash(all), first);
}
