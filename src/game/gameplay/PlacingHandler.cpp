/*
 * Walks the points of each new road segment in fixed index steps and puts a copy of an obstacle,
 * coin or gem template on the chosen slots. StartMe loads the chances and template lists,
 * SetMeOnFire sets the first slot, and PlaceSegment carries its counters from one segment into the
 * next so that the spacing runs on across the seam. The copies are kept by segment in
 * objectsInSegment, which the tempo change, the removal of old segments, the search and the counts
 * all read.
 */
#include "game/gameplay/PlacingHandler.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Maths.h"
#include "engine/core/Random.h"
#include "engine/core/Reflect.h"
#include "game/core/Mess.h"
#include "game/gameplay/Collectible.h"
#include "game/gameplay/Obstacle.h"
#include "game/track/PathFollow.h"

namespace game {

// ---- start and reset ---------------------------------------------------------------------

void PlacingHandler::Awake() {
    instance = this;
    indexAddition = PathFollow::pointsPerBeat;
    everySecond = true;
}

void PlacingHandler::OnDestroy() {
    // Another handler may have published itself since, and its pointer must stay.
    if (instance == this) instance = nullptr;
}

void PlacingHandler::StartMe() {
    gemProbability = gemChance;
    coinProbability = coinChance;
    pointsInSegment.clear();
    objectsInSegment.clear();
    // Indexed by currBeat in PlaceOne: 0 is the on-beat list and 1 the half-beat list, so the
    // order matters.
    allObstacles = {obstaclesOnBeat, obstaclesHalfBeat};
    pf = PathFollow::instance;
}

// Resets the walk but not the stored segments, which Clear empties. A new run needs both, or the
// indices would not match the lists.
void PlacingHandler::SetMeOnFire() {
    difficultyStep = 0;
    currSegment = 0;
    currSide = 0;
    currBeat = 0;
    obstacleNumber = 1;
    const int start = pf ? pf->startPoint : 0;
    // The first slot lies two steps past the start point: start 10 and a step of 5 give 20.
    // ReAdaptToBeat begins from the same sum, so the two must change together.
    currPointIndex = start + 2 * indexAddition;
    worldIndex = static_cast<float>(currPointIndex);
}

// Until this has run both counts are 0, and every slot takes the wrap branch of PlaceSegment, so
// nothing is placed.
void PlacingHandler::OnSongChanged(int oPS, int oPW) {
    obstaclesPerSong = oPS;
    obstaclesPerWait = oPW;
}

// Starts at 0.3 and reaches 1 at step 70. The step counts every slot walked, empty ones too.
float PlacingHandler::DifficultyLevel(int x) { return std::clamp(0.3f + 0.01f * static_cast<float>(x), 0.0f, 1.0f); }

// For n = 10, r = 0.25 gives 2, and r = 1 would give 10 and is held at 9. An empty list also gives
// 0, so the caller must check n before it uses the index.
int PlacingHandler::TemplateIndex(float r, int n) {
    return std::clamp(static_cast<int>(r * static_cast<float>(n)), 0, std::max(n - 1, 0));
}

// ---- the slot walk -----------------------------------------------------------------------

engine::Routine PlacingHandler::PlaceObjects(std::vector<glm::vec3> newPoints, int /*segment*/, bool placeObjects) {
    // The points are taken by value, so the coroutine keeps its own copy even if it runs after the
    // caller has moved on.
    PlaceSegment(newPoints, placeObjects);
    co_await engine::WaitFrame{};
}

// Here currPointIndex counts within the segment, while worldIndex counts from the first point of
// the oldest live segment. The two differ by the lengths of the live segments before this one.
void PlacingHandler::PlaceSegment(const std::vector<glm::vec3>& newPoints, bool placeObjects) {
    const int length = static_cast<int>(newPoints.size());
    pointsInSegment.push_back(length);
    objectsInSegment.emplace_back();
    // The live segment the walk fills is always the newest one.
    currSegment = std::min(currSegment, static_cast<int>(objectsInSegment.size()) - 1);
    if (PathFollow* follow = pf.Get()) follow->CalculateStandingPoint();
    while (currPointIndex < length) {
        obstacleNumber += 1;
        if (obstacleNumber > obstaclesPerSong) {
            // With 9 per song and 3 per wait, count 10 becomes −2. That slot and the one at −1
            // stay empty, then 0 to 9 may hold objects: a cycle of 12 slots.
            obstacleNumber = obstacleNumber - obstaclesPerSong - obstaclesPerWait;
        } else if (placeObjects && obstacleNumber >= 0 && Draw(PlacementProbability(difficultyStep)) &&
                   (!everySecond || currBeat == 0)) {
            PlaceOne(newPoints, currPointIndex);
        }
        // These steps run for empty slots as well, which keeps the beat in phase. The side flips
        // after each on-beat slot, so on-beat slots see sides 0, 1, 0, 1.
        currBeat = std::abs(currBeat - 1);
        if (currBeat == 1) currSide = std::abs(currSide - 1);
        worldIndex += static_cast<float>(indexAddition);
        currPointIndex += indexAddition;
        difficultyStep += 1;
    }
    // Keeps the overshoot: if the index ends at 104 in a segment of 100 points, the next segment
    // starts at 4. A segment shorter than the index gets no slot and just lowers it.
    currPointIndex -= length;
    currSegment += 1;
}

// A random value is taken even when the probability is 1, and before the caller's half-beat test.
// Skipping or moving the draw would shift the random sequence and change every later pick.
bool PlacingHandler::Draw(float probability) {
    // The draw includes 1, so a certain slot must not depend on it: every even slot holds an
    // object, which the tempo re-synchronisation relies on.
    const float draw = engine::Random::Value();
    return probability >= 1.0f || draw < probability;
}

// Uses the neighbours on both sides where they exist, so a slot in a bend faces along the curve;
// the ends have one neighbour, and fewer than two points fall back to +z.
glm::vec3 PlacingHandler::SlotDirection(const std::vector<glm::vec3>& points, int i) {
    const int length = static_cast<int>(points.size());
    glm::vec3 d(0.0f, 0.0f, 1.0f);
    if (length >= 2) {
        if (i > 0 && i < length - 1) d = points[size_t(i + 1)] - points[size_t(i - 1)];
        else if (i == 0) d = points[1] - points[0];
        else d = points[size_t(i)] - points[size_t(i - 1)];
    }
    return engine::Maths::NormalizedOrZero(d);
}

void PlacingHandler::PlaceOne(const std::vector<glm::vec3>& newPoints, int i) {
    const glm::vec3 direction = SlotDirection(newPoints, i);
    const float v = engine::Random::Value();
    const engine::GameObject* original = nullptr;
    // One draw picks the kind. With chances 0.008 and 0.08, v up to 0.008 is a gem, up to 0.088 a
    // coin, and the rest an obstacle, so 0.05 gives a coin.
    if (v > gemProbability + coinProbability) {
        const TemplateList& list = allObstacles.size() > size_t(currBeat) ? allObstacles[size_t(currBeat)] : obstaclesOnBeat;
        const int n = static_cast<int>(list.size());
        // The level caps the draw, which opens the harder end of the list bit by bit: at step 20
        // it is 0.5, about the first half of the templates.
        const float r = engine::Random::Range(0.0f, DifficultyLevel(difficultyStep));
        if (n > 0) original = list[size_t(TemplateIndex(r, n))].Get();
    } else {
        const TemplateList& list = v > gemProbability ? coins : gems;
        const int n = static_cast<int>(list.size());
        if (n > 0) original = list[size_t(engine::Random::Range(0, n))].Get();
    }
    if (!original) return;  // an empty template list places nothing there

    engine::Transform* parent = nullptr;
    if (Mess::instance && Mess::instance->allSceneObjects) parent = Mess::instance->allSceneObjects->transform();
    const glm::quat rotation = engine::Maths::LookRotation(direction);
    engine::GameObject* copy = engine::Instantiate(original, newPoints[size_t(i)], rotation, parent);
    if (Obstacle* obstacle = copy->GetComponent<Obstacle>()) {
        // A single field shared by all obstacles, holding the value for the latest one. It and
        // beatPoint are set before StartMe, which must not run with the previous obstacle's
        // values.
        timeToGo = pf ? pf->timeToGo(worldIndex) : 0.0f;
        obstacle->beatPoint = newPoints[size_t(i)];
        obstacle->StartMe();
    } else if (Collectible* collectible = copy->GetComponent<Collectible>()) {
        collectible->StartMe();
    }
    if (objectsInSegment.empty()) objectsInSegment.emplace_back();
    // Coins and gems are stored too, because ReAdaptToBeat counts list entries to find each slot.
    objectsInSegment[size_t(std::clamp(currSegment, 0, static_cast<int>(objectsInSegment.size()) - 1))].push_back(copy);
}

// ---- tempo change ------------------------------------------------------------------------

void PlacingHandler::ReAdaptToBeat() {
    PathFollow* follow = pf.Get();
    if (!follow) return;
    follow->CalculateStandingPoint();
    // The slot index is rebuilt from the list order, not read from the objects: it starts at the
    // first slot and moves on by one step per stored handle.
    float a = static_cast<float>(follow->startPoint + 2 * indexAddition);
    const float step = static_cast<float>(indexAddition * (everySecond ? 2 : 1));
    for (const auto& segment : objectsInSegment) {
        for (const auto& handle : segment) {
            if (engine::GameObject* object = handle.Get()) {
                if (Obstacle* obstacle = object->GetComponent<Obstacle>()) {
                    // Index 120 with the ball at 60 and 30 points per second gives 2 seconds. A
                    // standing road gives 0 instead of a division by zero.
                    timeToGo = follow->pointsPerSecond > 0.0f
                                   ? (a - static_cast<float>(follow->standingPoint)) / follow->pointsPerSecond
                                   : 0.0f;
                    obstacle->AdaptToBeat();
                }
            }
            // Outside the checks on purpose of the count: a collected coin or a destroyed object
            // still takes up its slot.
            a += step;
        }
    }
}

// ---- segment upkeep ----------------------------------------------------------------------

void PlacingHandler::DeleteLastObjects() {
    if (objectsInSegment.empty() || pointsInSegment.empty()) return;
    for (const auto& handle : objectsInSegment.front())
        if (engine::GameObject* object = handle.Get()) engine::Destroy(object);
    // Read the length before the erase below. All indices now count from the next segment:
    // worldIndex 250 with a front segment of 100 points becomes 150, and currSegment moves down
    // with the list.
    worldIndex -= static_cast<float>(pointsInSegment.front());
    pointsInSegment.erase(pointsInSegment.begin());
    objectsInSegment.erase(objectsInSegment.begin());
    currSegment -= 1;
    // Meshes are shared and freed with their last user, so there is nothing to release here.
}

// Leaves the slot counters as they are; SetMeOnFire puts them back.
void PlacingHandler::Clear() {
    pointsInSegment.clear();
    for (const auto& segment : objectsInSegment)
        for (const auto& handle : segment)
            if (engine::GameObject* object = handle.Get()) engine::Destroy(object);
    objectsInSegment.clear();
}

// Compares squared distances, which gives the same order without a root. On a tie the object
// placed earlier wins, and with no live object the result is null.
engine::GameObject* PlacingHandler::NearestObject(glm::vec3 pos) const {
    engine::GameObject* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (const auto& segment : objectsInSegment) {
        for (const auto& handle : segment) {
            engine::GameObject* object = handle.Get();
            if (!object || object->IsDestroying()) continue;
            const glm::vec3 d = object->transform()->position() - pos;
            const float distance = glm::dot(d, d);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = object;
            }
        }
    }
    return best;
}

// ---- inspection --------------------------------------------------------------------------

int PlacingHandler::CountTagged(const char* tag) const {
    int n = 0;
    for (const auto& segment : objectsInSegment)
        for (const auto& handle : segment)
            if (const engine::GameObject* object = handle.Get(); object && !object->IsDestroying() && object->CompareTag(tag)) ++n;
    return n;
}

int PlacingHandler::CountObstacles() const {
    int n = 0;
    for (const auto& segment : objectsInSegment)
        for (const auto& handle : segment)
            if (const engine::GameObject* object = handle.Get(); object && !object->IsDestroying() && object->GetComponent<Obstacle>()) ++n;
    return n;
}

uint64_t PlacingHandler::PlacementHash() const {
    uint64_t h = 1469598103934665603ull;  // FNV-1a over names and quantised poses
    // Unsigned overflow wraps, as the hash needs, and reading unsigned bytes stops values above
    // 127 from being sign-extended.
    auto mix = [&h](const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t k = 0; k < size; ++k) h = (h ^ bytes[k]) * 1099511628211ull;
    };
    for (const auto& segment : objectsInSegment) {
        for (const auto& handle : segment) {
            const engine::GameObject* object = handle.Get();
            if (!object) continue;
            mix(object->name.data(), object->name.size());
            const glm::vec3 p = object->transform()->position();
            const glm::quat q = object->transform()->rotation();
            // Poses are rounded to thousandths, so 1.2344 counts as 1234. The order of segments
            // and of objects within them changes the hash too.
            const int32_t values[7] = {int32_t(std::lround(p.x * 1000)), int32_t(std::lround(p.y * 1000)),
                                       int32_t(std::lround(p.z * 1000)), int32_t(std::lround(q.x * 1000)),
                                       int32_t(std::lround(q.y * 1000)), int32_t(std::lround(q.z * 1000)),
                                       int32_t(std::lround(q.w * 1000))};
            mix(values, sizeof values);
        }
    }
    return h;
}

void PlacingHandler::Reflect(engine::Reflector& r) {
    r.Field("timeToGo", timeToGo);
    r.Field("currSide", currSide);
    r.Field("currBeat", currBeat);
    r.Field("gemProbability", gemProbability);
    r.Field("coinProbability", coinProbability);
    r.Field("pointsInSegment", pointsInSegment);
    r.Field("currPointIndex", currPointIndex);
    r.Field("indexAddition", indexAddition);
    r.Field("currSegment", currSegment);
    r.Field("worldIndex", worldIndex);
    r.Field("obstacleNumber", obstacleNumber);
    r.Field("obstaclesPerSong", obstaclesPerSong);
    r.Field("obstaclesPerWait", obstaclesPerWait);
    r.Field("difficultyStep", difficultyStep);
    r.Field("everySecond", everySecond);
    // This value and the next are worked out at the call, not stored; the obstacle count walks all
    // handles each time.
    r.Field("segments", static_cast<int>(objectsInSegment.size()));
    r.Field("obstacles", CountObstacles());
}

}  // namespace game
