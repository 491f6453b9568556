// Routines: work spread over frames, written as C++20 coroutines and started on a component.
// The first part runs at once; `co_await` a frame, seconds, the next physics step or another routine.
#pragma once
#include <coroutine>
#include <memory>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class Component;
struct RoutineState;

// The return type of every routine function: `Routine Fly() { co_await WaitFrame{}; }`.
class Routine {
public:
    struct promise_type {
        std::shared_ptr<RoutineState> state;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept : handle(other.handle) { other.handle = {}; }
    Routine& operator=(Routine&&) = delete;
    Routine(const Routine&) = delete;
    ~Routine() {
        if (handle) handle.destroy();  // never started
    }
    Handle Release() {
        Handle h = handle;
        handle = {};
        return h;
    }

private:
    explicit Routine(Handle h) : handle(h) {}
    Handle handle;
};

enum class WaitKind { None, Frame, Seconds, RealSeconds, FixedStep, Routine };

struct RoutineState {
    Routine::Handle handle;
    ObjectId owner;  // the component it runs on
    WaitKind waiting = WaitKind::None;
    double wakeTime = 0.0;
    int suspendFrame = 0;  // frame waits and timed waits resume on a later frame
    bool running = false;
    bool done = false;
    bool stopRequested = false;
    std::vector<std::shared_ptr<RoutineState>> waiters;
};

// A weak reference to a started routine; `co_await` it to wait for its end (finished or stopped).
class RoutineRef {
public:
    RoutineRef() = default;
    explicit RoutineRef(std::weak_ptr<RoutineState> s) : state(std::move(s)) {}
    bool IsRunning() const {
        auto s = state.lock();
        return s && !s->done;
    }
    bool await_ready() const noexcept { return !IsRunning(); }
    void await_suspend(Routine::Handle waiter) const;
    void await_resume() const noexcept {}
    std::weak_ptr<RoutineState> state;
};

struct WaitFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Game time (scaled): does not advance while timeScale is 0.
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Unscaled time: runs on while the game is frozen.
struct WaitRealSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

struct WaitFixedStep {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// The scheduler: the frame loop calls these at their moments of the frame.
class Routines {
public:
    static RoutineRef Start(Component* owner, Routine routine);
    static void StopAll(Component* owner);
    static void Stop(const RoutineRef& ref);
    static void RunFixedStep();  // after each physics step
    static void RunFrame();      // after Update: frame waits, then seconds waits that are due
    static void Clear();         // drops every routine (scene teardown, tests)
    static size_t ActiveCount();
};

}  // namespace engine
