// Puts obstacles, coins and gems on every second beat of the road as its segments arrive,
// times each obstacle to the ball's arrival, and removes them with their segment.
//
// Sections: start and reset · the slot walk (PlaceObjects) · tempo change · segment upkeep.
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "game/audio/SongTimingFollower.h"
#include "game/track/PathFollow.h"
#include "game/track/TrackLinks.h"
#include "game/core/RunPart.h"

namespace game {

class PathFollow;

class PlacingHandler : public engine::ComponentT<PlacingHandler>, public TrackPlacement, public SongTimingFollower, public RunPlacement {
    BEATROLL_COMPONENT(PlacingHandler)
    using TemplateList = std::vector<engine::Handle<engine::GameObject>>;

    static inline PlacingHandler* instance = nullptr;
    static constexpr float gemChance = 0.008f;
    static constexpr float coinChance = 0.08f;

    // Set in the scene; obstacle arrays run from the templates wanted first to the hardest.
    TemplateList obstaclesHalfBeat;
    TemplateList obstaclesOnBeat;
    TemplateList gems;
    TemplateList coins;

    float timeToGo = 0.0f;
    int currSide = 0;
    int currBeat = 0;
    float gemProbability = gemChance;
    float coinProbability = coinChance;
    std::vector<int> pointsInSegment;
    std::vector<std::vector<engine::Handle<engine::GameObject>>> objectsInSegment;
    int currPointIndex = 0;
    int indexAddition = PathFollow::pointsPerBeat;
    int currSegment = 0;
    float worldIndex = 0.0f;
    std::vector<TemplateList> allObstacles;
    int obstacleNumber = 1;
    int obstaclesPerSong = 0;
    int obstaclesPerWait = 0;
    int difficultyStep = 0;
    engine::Handle<PathFollow> pf;
    bool everySecond = true;

    void Awake() override;  // published before any part starts the others
    void OnDestroy() override;
    void Reflect(engine::Reflector& r) override;

    bool Published() const override { return instance == this; }
    void StartMe() override;
    int IndexAddition() const override { return indexAddition; }
    void SetMeOnFire() override;
    void OnSongChanged(int oPS, int oPW);
    void FollowSongTiming(int beatsPerSong, int beatsPerWait) override { OnSongChanged(beatsPerSong + 1, beatsPerWait - 1); }
    // The routine form the road builder waits for: all work at once, then one frame.
    engine::Routine PlaceObjects(std::vector<glm::vec3> newPoints, int segment, bool placeObjects = true) override;
    // The work of PlaceObjects without the frame wait.
    void PlaceSegment(const std::vector<glm::vec3>& newPoints, bool placeObjects = true);
    void ReAdaptToBeat();
    void DeleteLastObjects() override;
    void Clear() override;
    engine::GameObject* NearestObject(glm::vec3 pos) const override;

    static float DifficultyLevel(int x);
    static float PlacementProbability(int /*x*/) { return 1.0f; }
    // Index into a template array of n entries for a draw r in [0, difficulty].
    static int TemplateIndex(float r, int n);

    // Live placed objects of each kind (state dumps and the `objects` counts).
    int CountTagged(const char* tag) const;
    int CountObstacles() const;
    // Hash of every live placed object's kind, position and rotation (determinism checks).
    uint64_t PlacementHash() const;

private:
    void PlaceOne(const std::vector<glm::vec3>& newPoints, int i);
    static bool Draw(float probability);
    static glm::vec3 SlotDirection(const std::vector<glm::vec3>& points, int i);
};

}  // namespace game
