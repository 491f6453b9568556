// Carries the invisible follower body along the sampled road points at the song's speed,
// owns the live segments' points, and drives the segment hand-over as the ball advances.
//
// Sections: set-up (StartMe, Adapt, Clear), motion (FixedUpdate, SetDirection), speed
// (SlowDown, Revive), hand-over (CalculateSegment, AddSegment), point lists.
#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "game/audio/SongTimingFollower.h"
#include "game/track/SegmentType.h"
#include "game/track/TrackLinks.h"
#include "game/core/RunPart.h"

namespace engine {
class RigidBody;
}

namespace game {

class PathCreator;
class RoadCreator;

class PathFollow : public engine::ComponentT<PathFollow>, public SongTimingFollower, public RunPart {
    BEATROLL_COMPONENT(PathFollow)
    using SegmentType = game::SegmentType;

    static inline PathFollow* instance = nullptr;
    static inline float spacing = 0.21f;
    // The road's points the ball rolls per beat: its speed, and the step of the placement.
    static constexpr int pointsPerBeat = 20;

    std::vector<glm::vec3> pathPoints;
    std::vector<int> segmentNumPoints;
    int currPoint = 0;
    float speed = 0.0f;
    glm::vec3 forward{0.0f, 0.0f, 1.0f};
    float initialSpeed = 0.0f;
    bool isSlowingDown = false;
    float slowingDownSpeed = 0.0f;
    float slowingDownTime = 3.0f;
    bool isReviving = false;
    float currRevivalTime = 0.0f;
    float revivalDistance = 0.0f;
    float averageRevivalSpeed = 0.0f;
    bool started = false;
    bool isLoadingSegment = false;
    int startPoint = 21;
    float pointsPerSecond = 40.0f;
    int currSegment = 0;
    int standingPoint = 0;
    std::vector<glm::vec3> newSegmentPoints;
    glm::vec3 lastLowerPoint{0.0f};
    engine::Handle<engine::RigidBody> rb;
    engine::Handle<PathCreator> pc;
    engine::Handle<RoadCreator> rc;
    SegmentType nextSegmentType = SegmentType::normal;
    std::vector<SegmentType> segmentTypes;
    // Set in the scene: the parts above the track it drives.
    Link<TrackPlacement> placement;
    Link<TrackBall> ball;
    Link<TrackCamera> camera;

    void Start() override;
    void OnDestroy() override;
    void Update() override;
    void FixedUpdate() override;
    void Reflect(engine::Reflector& r) override;

    bool Published() const override { return instance == this; }
    void StartMe() override;
    void CalculateSpeed();
    void FollowSongTiming(int, int) override { CalculateSpeed(); }
    void Adapt();
    void Clear() override;
    void SlowDown();
    void Revive();
    void RevivalCompleted();
    engine::Routine CalculateSegment();
    engine::Routine AddSegment();
    void UpdateCurrSegment(int segmentIndex);
    void SetDirection(bool applyToPlayer = false);
    void DeleteSegment();
    std::vector<glm::vec3> MakeEmHigh(std::vector<glm::vec3> points);
    void AddPoints(const std::vector<glm::vec3>& newPoints);
    static glm::vec3 Forward(int i, const std::vector<glm::vec3>& points);
    int CurrSegment() const;
    int IndexOfLastPointInSegment(int segmentIndex) const;
    SegmentType generateSegmentType(bool random = true);
    float timeToGo(float pointInNewSegment) const { return (pointInNewSegment - static_cast<float>(standingPoint)) / pointsPerSecond; }
    void CalculateStandingPoint() { standingPoint = started ? currPoint - 1 : currPoint; }

    // The game time multiplier (1 without a time handler).
    static float Multiplier();

private:
    // A step's game time off the frames' count by less than this is left as the multiplier's.
    static constexpr double maxStepDrift = 1e-7;
    double lastStepEnd = -1.0;       // the engine time the previous step ended at
    double countedAtLastStep = 0.0;  // the frames' game time then
};

}  // namespace game
