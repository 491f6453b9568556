/*
 * Runs coroutines cooperatively from the frame loop. Start runs a routine up to its first
 * suspension; the wait's await_suspend files its state in a scheduler list, or among the awaited
 * routine's waiters, to be resumed when the condition holds. Endings go through Finish, which
 * destroys the coroutine frame, takes the state off its owner and wakes its waiters. A finished
 * state may linger in a list until the next pass, so `done` is checked before resuming.
 */
#include "engine/core/Routine.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {
namespace {
using StatePtr = std::shared_ptr<RoutineState>;

struct Scheduler {
    std::vector<StatePtr> frame, fixed, timed;
    size_t active = 0;
};
Scheduler& S() {
    static Scheduler s;
    return s;
}

void Finish(const StatePtr& st);

// A stop requested while the body runs must not destroy the frame under it, so it takes effect
// here, once the body has suspended.
void Resume(const StatePtr& st) {
    if (st->done) return;
    st->waiting = WaitKind::None;
    st->running = true;
    st->handle.resume();
    st->running = false;
    if (st->stopRequested || st->handle.done()) Finish(st);
}

void Finish(const StatePtr& st) {
    if (st->done) return;
    // Set before the destroy, so that a stop issued by destructors of the coroutine's locals
    // returns at once.
    st->done = true;
    if (st->handle) {
        st->handle.destroy();
        st->handle = {};
    }
    --S().active;
    if (auto* owner = static_cast<Component*>(Object::Find(st->owner))) {
        auto& list = owner->routines;
        list.erase(std::remove(list.begin(), list.end(), st), list.end());
    }
    // A routine that finished wakes its waiters at once; one that was stopped wakes them
    // on the next frame, so stopping never runs other game code in the middle of the call.
    auto waiters = std::move(st->waiters);
    for (auto& w : waiters) {
        if (w->done) continue;
        if (st->stopRequested) {
            w->waiting = WaitKind::Frame;
            w->suspendFrame = Time::frameStamp;
            S().frame.push_back(w);
        } else {
            Resume(w);
        }
    }
}

void RequestStop(const StatePtr& st) {
    if (st->done) return;
    st->stopRequested = true;
    if (!st->running) Finish(st);  // a running routine stops at its next wait
}

// Resumes every routine waiting in `list` whose condition holds; others stay.
template <class Due>
void RunList(std::vector<StatePtr>& list, Due due) {
    if (list.empty()) return;
    std::vector<StatePtr> now;
    // Swapped out so that a routine that waits again lands in the emptied `list`, not in the
    // vector being walked.
    now.swap(list);
    for (auto& st : now) {
        if (st->done) continue;
        if (due(*st)) Resume(st);
        else list.push_back(st);
    }
}

StatePtr& StateOf(Routine::Handle h) { return h.promise().state; }
}  // namespace

// The exception goes no further: the coroutine reaches its final suspend, and Resume finishes it
// like a normal return.
void Routine::promise_type::unhandled_exception() {
    Log::Line("routine ended by an exception");
}

RoutineRef Routines::Start(Component* owner, Routine routine) {
    auto st = std::make_shared<RoutineState>();
    st->handle = routine.Release();
    st->owner = owner ? owner->Id() : ObjectId{};
    // State and coroutine frame now keep each other alive; the destroy in Finish breaks the cycle.
    StateOf(st->handle) = st;
    ++S().active;
    // Routines on an object that is not active in the scene do not start.
    if (owner && owner->gameObject() && !owner->gameObject()->activeInHierarchy()) {
        Finish(st);
        return RoutineRef(st);
    }
    // Listed before it runs, so that Finish can take it off again if the body ends at once.
    if (owner) owner->routines.push_back(st);
    RoutineRef ref(st);
    Resume(st);
    return ref;
}

void Routines::StopAll(Component* owner) {
    // Moved out first, because Finish erases from `owner->routines` during the loop.
    auto list = std::move(owner->routines);
    owner->routines.clear();
    for (auto& st : list) RequestStop(st);
}

void Routines::Stop(const RoutineRef& ref) {
    if (auto st = ref.state.lock()) RequestStop(st);
}

void Routines::RunFixedStep() {
    RunList(S().fixed, [](const RoutineState&) { return true; });
}

void Routines::RunFrame() {
    RunList(S().frame, [](const RoutineState& st) { return Time::frameStamp > st.suspendFrame; });
    RunList(S().timed, [](const RoutineState& st) {
        // A routine resumed from the frame list may queue a timed wait in this same call; the
        // stamp holds even WaitSeconds{0} until a later frame.
        if (Time::frameStamp <= st.suspendFrame) return false;
        double now = st.waiting == WaitKind::Seconds ? Time::time : Time::unscaledTime;
        // Ten steps of 0.1 add up to 0.9999999999999999, which must still satisfy a wake time of
        // 1.
        return now + 1e-7 >= st.wakeTime;  // tolerate sums of frame times
    });
}

void Routines::Clear() {
    auto& s = S();
    for (auto* list : {&s.frame, &s.fixed, &s.timed}) {
        auto copy = std::move(*list);
        list->clear();
        for (auto& st : copy) RequestStop(st);
    }
}

size_t Routines::ActiveCount() { return S().active; }

void RoutineRef::await_suspend(Routine::Handle waiter) const {
    auto& w = StateOf(waiter);
    w->waiting = WaitKind::Routine;
    if (auto target = state.lock()) target->waiters.push_back(w);
}

void WaitFrame::await_suspend(Routine::Handle h) const {
    auto& st = StateOf(h);
    st->waiting = WaitKind::Frame;
    st->suspendFrame = Time::frameStamp;
    S().frame.push_back(st);
}

void WaitSeconds::await_suspend(Routine::Handle h) const {
    auto& st = StateOf(h);
    st->waiting = WaitKind::Seconds;
    st->wakeTime = Time::time + seconds;
    st->suspendFrame = Time::frameStamp;
    S().timed.push_back(st);
}

void WaitRealSeconds::await_suspend(Routine::Handle h) const {
    auto& st = StateOf(h);
    st->waiting = WaitKind::RealSeconds;
    st->wakeTime = Time::unscaledTime + seconds;
    st->suspendFrame = Time::frameStamp;
    S().timed.push_back(st);
}

// Needs no frame stamp: the swap in RunList already defers a repeated wait to the next step.
void WaitFixedStep::await_suspend(Routine::Handle h) const {
    auto& st = StateOf(h);
    st->waiting = WaitKind::FixedStep;
    S().fixed.push_back(st);
}

}  // namespace engine
