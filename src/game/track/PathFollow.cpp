/*
 * Steers a body from point to point by setting its velocity, with currPoint as the index of the
 * point it heads for. Adapt samples a finished path into pathPoints and leaves the component
 * disabled. Once FixedUpdate reaches the second live segment, CalculateSegment drops the first one
 * and appends another at the far end, so indices shift during play. pathPoints, segmentNumPoints
 * and segmentTypes describe the same live segments and have to change together. StartMe must come
 * before Adapt, as it finds the path and road creators.
 */
#include "game/track/PathFollow.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Maths.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/physics/RigidBody.h"
#include "game/audio/AudioHandler.h"
#include "game/core/Mess.h"
#include "game/core/TimeHandler.h"
#include "game/core/Zandor.h"
#include "game/track/BezierPath.h"
#include "game/track/PathCreator.h"
#include "game/track/RoadCreator.h"
#include "game/track/TrackFrame.h"

namespace game {

namespace {
template <class T>
T* FindInScene() {
    engine::Scene* scene = engine::SceneManager::Active();
    if (!scene) return nullptr;
    for (const auto& o : scene->Objects())
        if (!o->IsDestroying())
            if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
}
}  // namespace

// ---- set-up ------------------------------------------------------------------------------

void PathFollow::Start() { instance = this; }

void PathFollow::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void PathFollow::StartMe() {
    rb = gameObject()->GetComponent<engine::RigidBody>();
    spacing = Mess::scale * 0.03f;
    slowingDownTime = 3.0f;
    // A scale of 7 gives a spacing of 0.21 and a start at point 21. CalculateSpeed comes last
    // because it reads the spacing.
    startPoint = static_cast<int>(spacing * 100.0f);
    pc = FindInScene<PathCreator>();
    rc = FindInScene<RoadCreator>();
    segmentTypes.clear();
    pathPoints.clear();
    segmentNumPoints.clear();
    CalculateSpeed();
}

float PathFollow::Multiplier() { return TimeHandler::instance ? TimeHandler::instance->TimeMultiplier() : 1.0f; }

void PathFollow::CalculateSpeed() {
    const float beat = AudioHandler::instance ? AudioHandler::instance->beat : 2.0f;
    const TrackPlacement* placing = placement.Get();
    const int perBeat = placing ? placing->IndexAddition() : pointsPerBeat;
    // With 2 beats per second and 20 points per beat the follower passes 40 points a second; at a
    // spacing of 0.21 that is a speed of 8.4.
    pointsPerSecond = beat * static_cast<float>(perBeat);
    speed = pointsPerSecond * spacing;
    if (TrackBall* b = ball.Get()) b->SetShadowSpeed(speed);
}

void PathFollow::Adapt() {
    if (!pc || !rc || !pc->path || pc->path->NumSegments() < 2) {
        engine::Log::Info("PathFollow: no path to follow");
        return;
    }
    isSlowingDown = started = isReviving = false;
    currPoint = startPoint;
    rc->SetPath();
    currSegment = 0;
    segmentTypes.clear();
    pathPoints.clear();
    segmentNumPoints.clear();
    nextSegmentType = generateSegmentType(false);
    const BezierPath& path = *pc->path;
    std::vector<glm::vec3> pts = path.CalculateSegmentPoints(0, spacing, pc->startPos, nextSegmentType);
    for (int index = 1;; ++index) {
        newSegmentPoints = pts;
        // Passing true lets the road finish its mesh data before its first wait, so ApplyMesh can
        // follow the loop directly.
        StartRoutine(rc->AddSegment(index - 1, pts, nextSegmentType, true));
        AddPoints(pts);
        // The path's last segment is left out: of six segments, 0 to 4 are built here, and each
        // hand-over later builds the last but one.
        if (index >= path.NumSegments() - 1) break;
        nextSegmentType = generateSegmentType(false);
        pts = path.CalculateSegmentPoints(index, spacing, newSegmentPoints.back(), nextSegmentType);
    }
    rc->ApplyMesh();
    lastLowerPoint = glm::vec3(0.0f);
    // Lifting everything in one pass gives the points at the joints both neighbours for their
    // direction. The list keeps its length, so the counts in segmentNumPoints stay valid.
    pathPoints = MakeEmHigh(std::move(pathPoints));
    currPoint = std::min(currPoint, static_cast<int>(pathPoints.size()) - 1);
    if (rb) rb->Teleport(pathPoints[static_cast<size_t>(currPoint)]);
    else transform()->SetPosition(pathPoints[static_cast<size_t>(currPoint)]);
    // The body now stands on its start point, so the target moves one further on; without that
    // there would be no direction to face.
    currPoint = std::min(currPoint + 1, static_cast<int>(pathPoints.size()) - 1);
    SetDirection(true);
    started = true;
    isLoadingSegment = false;
    SetEnabled(false);
}

void PathFollow::Clear() {
    if (rb) {
        rb->SetVelocity(glm::vec3(0.0f));
        rb->SetAngularVelocity(glm::vec3(0.0f));
    }
    segmentTypes.clear();
    pathPoints.clear();
    segmentNumPoints.clear();
    speed = pointsPerSecond * spacing;
}

// ---- motion ------------------------------------------------------------------------------

void PathFollow::FixedUpdate() {
    if (currPoint == -1 || !started || pathPoints.empty()) return;
    // The run's first step began before the tap that started the clock (the steps lag the
    // frame's time by up to a step): the follower moves only for the part after it.
    const double stepEnd = engine::Time::fixedTime;
    const double runStart = AudioHandler::instance ? AudioHandler::instance->runStartTime : -1e300;
    // If the run starts 0.005 before the end of a 0.02 step, the share is 0.25 and the body covers
    // a quarter of the usual distance. Without an audio handler the share is 1.
    const float share = static_cast<float>(std::clamp((stepEnd - runStart) / engine::Time::fixedDeltaTime, 0.0, 1.0));
    float multiplier = Multiplier() * share;
    // The multiplier changes in the frames' updates, after the frame's steps: while it ramps
    // (between endless loops) the steps ran on last frame's value and the ball fell behind the
    // clock by a frame's share of every change, loop after loop. A step covers the game time
    // the frames counted over it instead (the same as the multiplier's while it holds).
    const TimeHandler* clock = TimeHandler::instance;
    const double counted = clock ? clock->GameTimeAt(stepEnd) : 0.0;
    const double step = engine::Time::fixedDeltaTime;
    // The counted time is a difference between two steps, so it is usable only when the previous
    // call was exactly one step ago. A pause in the following fails this test, and a partial first
    // step keeps its share.
    if (clock && share >= 1.0f && std::fabs(stepEnd - step - lastStepEnd) < 1e-6) {
        // A count off by a whole step or more is not a ramp (a clock started afresh): left alone.
        const double covered = counted - countedAtLastStep;
        const double drift = std::fabs(covered - static_cast<double>(multiplier) * step);
        // With a step of 0.02 and a multiplier of 1, a count of 0.0202 makes the multiplier 1.01.
        if (drift > maxStepDrift && drift < step) multiplier = static_cast<float>(covered / step);
    }
    lastStepEnd = stepEnd;
    countedAtLastStep = counted;
    const float reach = speed * multiplier * engine::Time::fixedDeltaTime;
    glm::vec3 position = rb ? rb->position() : transform()->position();
    // Targets closer than this step's travel are skipped, since aiming at one would carry the body
    // past it. At speed 8.4 and a 0.02 step the reach is 0.168, so a point 0.1 away is passed over
    // and one 0.2 away is kept.
    for (;;) {
        const float d = glm::distance(position, pathPoints[static_cast<size_t>(currPoint)]);
        if (d >= reach) break;
        if (currPoint < static_cast<int>(pathPoints.size()) - 1) {
            if (isReviving) {
                // The glide back ends at the oldest live point rather than running off the list.
                if (currPoint == 0) {
                    if (rb) rb->SetVelocity(glm::vec3(0.0f));
                    return;
                }
                currPoint -= 1;
            } else {
                currPoint += 1;
            }
            currSegment = CurrSegment();
            if (currSegment >= 1 && Mess::instance && Mess::instance->isPlaying) {
                // This is asked again at each advance while the follower is past the first
                // segment, so a request refused during loading is made up for at a later point.
                // The hand-over may shift currPoint, which the loop reads afresh.
                StartRoutine(CalculateSegment());
            }
        } else {
            currPoint = -1;
            return;
        }
    }
    SetDirection(false);
    if (rb) rb->SetVelocity(forward * speed * multiplier);
}

void PathFollow::SetDirection(bool applyToPlayer) {
    if (currPoint < 0 || currPoint >= static_cast<int>(pathPoints.size())) return;
    const glm::vec3 position = rb ? rb->position() : transform()->position();
    forward = engine::Maths::NormalizedOrZero(pathPoints[static_cast<size_t>(currPoint)] - position);
    // During a revival the body moves backwards, so its facing is the reverse of its motion and it
    // keeps looking up the road.
    const glm::vec3 v = isReviving ? -forward : forward;
    const TrackFrame frame = TrackFrame::Of(v);
    transform()->SetRotation(frame.rotation);
    TrackBall* b = applyToPlayer ? ball.Get() : nullptr;
    if (b && currPoint >= 1)
        b->SetPosAndRot(engine::Maths::LookRotation(v), frame.angle, pathPoints[static_cast<size_t>(currPoint - 1)]);
}

// ---- speed -------------------------------------------------------------------------------

void PathFollow::Update() {
    const float dt = engine::Time::deltaTime;
    if (isSlowingDown && speed > 0.0f) {
        speed = std::max(speed - slowingDownSpeed * dt, 0.0f);
    } else if (isReviving) {
        const float revivingTime = Mess::instance ? Mess::instance->revivingTime : Mess::reviveSeconds;
        currRevivalTime += dt;
        const float fraction = revivingTime > 0.0f ? currRevivalTime / revivingTime : 1.0f;
        // The peak is twice the mean because a speed that climbs evenly from 0 and falls back
        // averages half its peak; the glide then covers revivalDistance in the reviving time.
        speed = Zandor::Math::LerpAndBack(0.0f, 2.0f * averageRevivalSpeed, fraction);
        if (currRevivalTime >= revivingTime) isReviving = false;
    }
}

void PathFollow::SlowDown() {
    isSlowingDown = true;
    initialSpeed = speed;
    slowingDownSpeed = slowingDownTime > 0.0f ? speed / slowingDownTime : speed;
}

void PathFollow::Revive() {
    isReviving = true;
    isSlowingDown = false;
    // Without a slow-down before there is no distance to go back.
    const float k = initialSpeed > 0.0f ? 1.0f - speed / initialSpeed : 0.0f;
    // k is the part of the slow-down already elapsed, and the product is the distance rolled in
    // it. From 8.4 over 3 seconds, a full stop gives k = 1 and 12.6; a revival at speed 4.2 gives
    // k = 0.5 and 9.45.
    revivalDistance = slowingDownTime * k * (initialSpeed - 0.5f * initialSpeed * k);
    currRevivalTime = 0.0f;
    // currPoint lies ahead of the body and the point before it was just passed, so gliding back
    // aims two lower. RevivalCompleted adds the two again to aim forward.
    currPoint = std::max(currPoint - 2, 0);
    const float revivingTime = Mess::instance ? Mess::instance->revivingTime : Mess::reviveSeconds;
    averageRevivalSpeed = revivingTime > 0.0f ? revivalDistance / revivingTime : 0.0f;
}

void PathFollow::RevivalCompleted() {
    isReviving = false;
    currPoint = std::min(currPoint + 2, static_cast<int>(pathPoints.size()) - 1);
    speed = initialSpeed;
}

// ---- hand-over ---------------------------------------------------------------------------

engine::Routine PathFollow::CalculateSegment() {
    if (isLoadingSegment) co_return;
    engine::Handle<PathFollow> self(this);
    isLoadingSegment = true;
    // The order matters: the camera data is read while currSegment still indexes the undivided
    // lists, and the oldest segment goes before the new one is added. The new type joins at the
    // back and the oldest leaves at the front, so their number holds.
    UpdateCurrSegment(currSegment);
    nextSegmentType = generateSegmentType(false);
    DeleteSegment();
    engine::RoutineRef adding = StartRoutine(AddSegment());
    co_await adding;
    if (!self) co_return;
    isLoadingSegment = false;
}

engine::Routine PathFollow::AddSegment() {
    engine::Handle<PathFollow> self(this);
    if (!pc || !rc || !pc->path) co_return;
    pc->AddSegments(1);
    const BezierPath& path = *pc->path;
    // The segment just appended is the path's last, so the one before it is sampled, the same that
    // UpdateRoad builds. Sampling continues from lastLowerPoint because the points in pathPoints
    // are already lifted to the ball's height.
    newSegmentPoints = path.CalculateSegmentPoints(path.NumSegments() - 2, spacing, lastLowerPoint, nextSegmentType);
    engine::RoutineRef building = StartRoutine(rc->UpdateRoad(newSegmentPoints, nextSegmentType));
    co_await building;
    if (!self) co_return;
    newSegmentPoints = MakeEmHigh(newSegmentPoints);
    // The follower gets the new points only after the road under them has been built. The raw
    // points went to the road; these are the lifted ones.
    AddPoints(newSegmentPoints);
}

void PathFollow::UpdateCurrSegment(int segmentIndex) {
    if (segmentIndex < 0 || segmentIndex >= static_cast<int>(segmentNumPoints.size()) || pathPoints.empty()) return;
    // IndexOfLastPointInSegment returns the sum of the counts, which is the first point of the
    // following segment: counts of 200 and 210 give 200 for segment 0. For the newest segment that
    // is past the list, hence the clamp.
    const int last = std::min(IndexOfLastPointInSegment(segmentIndex), static_cast<int>(pathPoints.size()) - 1);
    const glm::vec3 e = engine::Maths::EulerAngles(engine::Maths::LookRotation(Forward(last, pathPoints)));
    const float time = pointsPerSecond > 0.0f ? static_cast<float>(segmentNumPoints[static_cast<size_t>(segmentIndex)]) / pointsPerSecond : 0.0f;
    const SegmentType type = segmentIndex < static_cast<int>(segmentTypes.size())
                                 ? segmentTypes[static_cast<size_t>(segmentIndex)]
                                 : SegmentType::normal;
    if (TrackCamera* cam = camera.Get()) cam->SetSegmentType(type, time, e);
}

void PathFollow::DeleteSegment() {
    if (segmentNumPoints.empty()) return;
    const int n = segmentNumPoints.front();
    pathPoints.erase(pathPoints.begin(), pathPoints.begin() + n);
    // Indices count from the oldest live point: with 200 points removed, a target of 205 becomes 5
    // and stays the same place. The caller must be past the segment, or the index turns negative.
    currPoint -= n;
    segmentNumPoints.erase(segmentNumPoints.begin());
    if (!segmentTypes.empty()) segmentTypes.erase(segmentTypes.begin());
    if (pc) pc->DeleteSegments(1);
}

// ---- point lists -------------------------------------------------------------------------

std::vector<glm::vec3> PathFollow::MakeEmHigh(std::vector<glm::vec3> points) {
    const TrackBall* b = ball.Get();
    const float ballScaleY = b ? b->BallScaleY() : 1.0f;
    const float h = 0.5f * ballScaleY;
    // The last unlifted point of the previous batch goes in front to give the first new point a
    // direction from behind. The loop starts at 1, so it is not returned and the result has as
    // many points as came in.
    points.insert(points.begin(), lastLowerPoint);
    std::vector<glm::vec3> result;
    result.reserve(points.size() - 1);
    for (size_t i = 1; i < points.size(); ++i) {
        const glm::vec3 f = Forward(static_cast<int>(i), points);
        result.push_back(points[i] + h * TrackFrame::Of(f).up);
    }
    lastLowerPoint = points.back();
    return result;
}

void PathFollow::AddPoints(const std::vector<glm::vec3>& newPoints) {
    segmentNumPoints.push_back(static_cast<int>(newPoints.size()));
    pathPoints.insert(pathPoints.end(), newPoints.begin(), newPoints.end());
}

glm::vec3 PathFollow::Forward(int i, const std::vector<glm::vec3>& points) {
    const int count = static_cast<int>(points.size());
    if (i < 0 || i >= count) return glm::vec3(0.0f);
    glm::vec3 f(0.0f);
    const auto at = [&](int k) { return points[static_cast<size_t>(k)]; };
    // Adding the steps before and after a point smooths its direction; an end point has just one
    // of them, and a lone point yields zero.
    if (i < count - 1) f += at(i + 1) - at(i);
    if (i > 0) f += at(i) - at(i - 1);
    return engine::Maths::NormalizedOrZero(f);
}

int PathFollow::CurrSegment() const {
    int sum = 0;
    for (size_t i = 0; i < segmentNumPoints.size(); ++i) {
        sum += segmentNumPoints[i];
        // With counts of 200 and 210, point 199 is in segment 0 and point 200 in segment 1. An
        // index past all points falls through to 0, which asks for no hand-over.
        if (currPoint < sum) return static_cast<int>(i);
    }
    return 0;
}

int PathFollow::IndexOfLastPointInSegment(int segmentIndex) const {
    int sum = 0;
    for (int i = 0; i <= segmentIndex && i < static_cast<int>(segmentNumPoints.size()); ++i)
        sum += segmentNumPoints[static_cast<size_t>(i)];
    return sum;
}

PathFollow::SegmentType PathFollow::generateSegmentType(bool /*random*/) {
    segmentTypes.push_back(SegmentType::normal);
    return segmentTypes.back();
}

void PathFollow::Reflect(engine::Reflector& r) {
    r.Field("currPoint", currPoint);
    r.Field("speed", speed);
    r.Field("spacing", spacing);
    r.Field("forward", forward);
    r.Field("started", started);
    r.Field("isLoadingSegment", isLoadingSegment);
    r.Field("isSlowingDown", isSlowingDown);
    r.Field("isReviving", isReviving);
    r.Field("startPoint", startPoint);
    r.Field("pointsPerSecond", pointsPerSecond);
    r.Field("currSegment", currSegment);
    r.Field("standingPoint", standingPoint);
    r.Field("segmentNumPoints", segmentNumPoints);
    r.Field("pathPoints", pathPoints);
    r.Field("segmentTypes", segmentTypes);
}

}  // namespace game
