/*
 * Drives one frame by calling the registered subsystems, the component lifecycle and the routines
 * in a fixed order. Real time is first capped and scaled; the scaled part then feeds an
 * accumulator that decides how many fixed steps run. Each stage sits between Perf marks. The
 * accumulator and subsystem list outlive the frame until Reset.
 */
#include "engine/core/FrameLoop.h"

#include <algorithm>
#include <vector>

#include "engine/core/Lifecycle.h"
#include "engine/core/Perf.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Subsystem.h"
#include "engine/core/Time.h"

namespace engine {
namespace {
std::vector<Subsystem*>& Systems() {
    // Built on first use, so a subsystem can register during static initialisation.
    static std::vector<Subsystem*> s;
    return s;
}
double accumulator = 0.0;
}  // namespace

// The list holds plain pointers and does not own them, so a subsystem must be removed before it is
// deleted. Order of adding is the order of calls in each stage.
void FrameLoop::Add(Subsystem* s) { Systems().push_back(s); }
void FrameLoop::Remove(Subsystem* s) {
    auto& v = Systems();
    v.erase(std::remove(v.begin(), v.end(), s), v.end());
}

bool FrameLoop::Has(const Subsystem* s) {
    const auto& v = Systems();
    return std::find(v.begin(), v.end(), s) != v.end();
}

void FrameLoop::Frame(float frameSeconds, bool frozen) {
    ++Time::frameStamp;
    Time::hostDeltaTime = std::clamp(frameSeconds, 0.0f, Time::maximumDeltaTime);
    float unscaled = frozen ? 0.0f : Time::hostDeltaTime;
    Time::unscaledDeltaTime = unscaled;
    Time::unscaledTime += unscaled;
    // A negative time scale counts as zero, so game time never runs backwards.
    float scaled = unscaled * std::max(Time::timeScale, 0.0f);
    Time::time += scaled;

    Perf::Begin(Perf::Phase::Input);
    for (Subsystem* s : Systems()) s->BeginFrame();
    Lifecycle::StartPass();
    Perf::End(Perf::Phase::Input);

    // Fixed steps due this frame; none while the game is frozen.
    Perf::Begin(Perf::Phase::Fixed);
    accumulator += scaled;
    const double step = Time::fixedDeltaTime;
    // The remainder carries over: with a step of 0.02, 0.05 seconds of scaled time runs two steps
    // and leaves 0.01. The small tolerance keeps rounding from pushing a due step into the next
    // frame.
    while (accumulator + 1e-9 >= step) {
        accumulator -= step;
        Time::inFixedStep = true;
        // Code that reads deltaTime inside a step sees the step length; the frame's own value is
        // put back after the loop.
        Time::deltaTime = Time::fixedDeltaTime;
        Time::fixedTime += step;
        Lifecycle::FixedUpdate();
        for (Subsystem* s : Systems()) s->PhysicsStep(Time::fixedDeltaTime);
        // A separate loop, so every subsystem has finished its step before the first one handles
        // the results.
        for (Subsystem* s : Systems()) s->AfterPhysicsStep();
        Routines::RunFixedStep();
        Time::inFixedStep = false;
    }
    Time::deltaTime = scaled;
    Perf::End(Perf::Phase::Fixed);

    Perf::Begin(Perf::Phase::Update);
    // Runs again because the fixed steps may have brought in components since the first pass.
    Lifecycle::StartPass();
    Lifecycle::Update();
    Perf::End(Perf::Phase::Update);
    Perf::Begin(Perf::Phase::Routines);
    Routines::RunFrame();
    Perf::End(Perf::Phase::Routines);
    Perf::Begin(Perf::Phase::Late);
    Lifecycle::LateUpdate();
    Perf::End(Perf::Phase::Late);

    Perf::Begin(Perf::Phase::Render);
    for (Subsystem* s : Systems()) s->Render();
    Lifecycle::PostRender();
    Perf::End(Perf::Phase::Render);

    Perf::Begin(Perf::Phase::End);
    Lifecycle::EndOfFrame();
    SceneManager::EndOfFrame();
    for (Subsystem* s : Systems()) s->EndFrame();
    Perf::End(Perf::Phase::End);
    ++Time::frameCount;
}

void FrameLoop::Reset() {
    Routines::Clear();
    SceneManager::Reset();
    Lifecycle::EndOfFrame();
    Lifecycle::Reset();
    Systems().clear();
    accumulator = 0.0;
    Time::Reset();
}

}  // namespace engine
