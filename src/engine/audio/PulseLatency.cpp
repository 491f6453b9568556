/*
 * Finds out how long this process's sound takes to be heard by asking PulseAudio through a client
 * library opened with dlopen. The client's main loop runs by hand on the calling thread: both
 * waiting methods turn it with Step until the server answers or a deadline passes, and the list
 * callback runs inside those turns, so nothing is locked. Connect has to reach the ready state
 * before StreamLatency can give a figure. OutputFrames needs no server and turns collected
 * readings into one delay.
 */
#include "engine/audio/PulseLatency.h"

#include <dlfcn.h>
#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/proplist.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <type_traits>

namespace engine {

namespace {
// The few entry points used, looked up in the client library loaded at run time.
struct Api {
    void* lib = nullptr;
    // The types come from the PulseAudio headers, so calls are checked at compile time while
    // nothing links against the library.
    decltype(&pa_mainloop_new) mainloopNew = nullptr;
    decltype(&pa_mainloop_free) mainloopFree = nullptr;
    decltype(&pa_mainloop_get_api) mainloopApi = nullptr;
    decltype(&pa_mainloop_prepare) prepare = nullptr;
    decltype(&pa_mainloop_poll) poll = nullptr;
    decltype(&pa_mainloop_dispatch) dispatch = nullptr;
    decltype(&pa_context_new) contextNew = nullptr;
    decltype(&pa_context_connect) connect = nullptr;
    decltype(&pa_context_get_state) state = nullptr;
    decltype(&pa_context_disconnect) disconnect = nullptr;
    decltype(&pa_context_unref) contextUnref = nullptr;
    decltype(&pa_context_get_sink_input_info_list) sinkInputs = nullptr;
    decltype(&pa_operation_get_state) operationState = nullptr;
    decltype(&pa_operation_unref) operationUnref = nullptr;
    decltype(&pa_operation_cancel) operationCancel = nullptr;
    decltype(&pa_proplist_gets) propGet = nullptr;

    // False when the library or one of the names is absent. In the second case `lib` stays set,
    // and the destructor of PulseLatency closes it.
    bool Load() {
        lib = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return false;
        bool ok = true;
        auto get = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            ok = ok && fn != nullptr;
        };
        get(mainloopNew, "pa_mainloop_new");
        get(mainloopFree, "pa_mainloop_free");
        get(mainloopApi, "pa_mainloop_get_api");
        get(prepare, "pa_mainloop_prepare");
        get(poll, "pa_mainloop_poll");
        get(dispatch, "pa_mainloop_dispatch");
        get(contextNew, "pa_context_new");
        get(connect, "pa_context_connect");
        get(state, "pa_context_get_state");
        get(disconnect, "pa_context_disconnect");
        get(contextUnref, "pa_context_unref");
        get(sinkInputs, "pa_context_get_sink_input_info_list");
        get(operationState, "pa_operation_get_state");
        get(operationUnref, "pa_operation_unref");
        get(operationCancel, "pa_operation_cancel");
        get(propGet, "pa_proplist_gets");
        return ok;
    }
};

using Clock = std::chrono::steady_clock;

// Carries the question to OnSinkInput and the answer back. It lives on the stack of StreamLatency,
// so the operation must have ended or been cancelled before that method returns.
struct Query {
    const Api* api = nullptr;
    std::string pid;
    bool found = false;
    double seconds = 0.0;
};

void OnSinkInput(pa_context*, const pa_sink_input_info* info, int eol, void* user) {
    auto& q = *static_cast<Query*>(user);
    // The server's list comes one stream per call, then a last call with `eol` set and no info.
    // Once a stream has matched, later ones are passed over, so the first of this process counts.
    if (eol != 0 || !info || q.found) return;
    const char* pid = info->proplist ? q.api->propGet(info->proplist, PA_PROP_APPLICATION_PROCESS_ID) : nullptr;
    if (!pid || q.pid != pid) return;
    q.found = true;
    // Both parts are in microseconds: 30000 in the stream's buffer and 15000 in the sink give
    // 0.045 s.
    q.seconds = static_cast<double>(info->buffer_usec + info->sink_usec) * 1e-6;
}
}  // namespace

struct PulseLatency::Impl {
    Api api;
    pa_mainloop* loop = nullptr;
    pa_context* context = nullptr;

    // Runs the loop for at most the time left before `deadline`, one wake-up at a time.
    bool Step(Clock::time_point deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        // The wait is given in microseconds and capped at 20 ms, which also keeps the cast to int
        // in range. A turn that times out without events still returns true, so callers test their
        // own condition again.
        if (api.prepare(loop, static_cast<int>(std::min<long long>(left, 20000))) < 0) return false;
        if (api.poll(loop) < 0) return false;
        return api.dispatch(loop) >= 0;
    }
};

PulseLatency::PulseLatency() = default;

// Connect may have stopped at any stage, so each part is checked. The context goes before the loop
// it runs on, and the library last, since the other calls are code inside it.
PulseLatency::~PulseLatency() {
    if (!impl) return;
    if (impl->context) {
        impl->api.disconnect(impl->context);
        impl->api.contextUnref(impl->context);
    }
    if (impl->loop) impl->api.mainloopFree(impl->loop);
    if (impl->api.lib) dlclose(impl->api.lib);
    delete impl;
}

static Clock::time_point Deadline(double seconds) {
    // The limit is held to 0 … 60 s: 0.25 gives 250000 µs from now, a negative value gives a
    // deadline at which Step already refuses to wait.
    return Clock::now() + std::chrono::microseconds(static_cast<long long>(std::clamp(seconds, 0.0, 60.0) * 1e6));
}

bool PulseLatency::Connect(double timeoutSeconds) {
    // Only the first call connects. Later calls report whether that context is ready and ignore
    // the timeout, so another attempt takes a new object.
    if (impl) return impl->context && impl->api.state(impl->context) == PA_CONTEXT_READY;
    impl = new Impl;
    if (!impl->api.Load()) return false;
    impl->loop = impl->api.mainloopNew();
    if (!impl->loop) return false;
    impl->context = impl->api.contextNew(impl->api.mainloopApi(impl->loop), "beatroll latency");
    if (!impl->context) return false;
    // Never starts a server of its own: only the one the sound already plays on is asked.
    if (impl->api.connect(impl->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    const auto deadline = Deadline(timeoutSeconds);
    for (;;) {
        const pa_context_state_t s = impl->api.state(impl->context);
        if (s == PA_CONTEXT_READY) return true;
        if (s == PA_CONTEXT_FAILED || s == PA_CONTEXT_TERMINATED) return false;
        // The context changes state only while the loop is dispatched, so without this turn the
        // state read above would stay the same.
        if (!impl->Step(deadline)) return false;
    }
}

bool PulseLatency::StreamLatency(double& seconds, double timeoutSeconds) {
    if (!impl || !impl->context || impl->api.state(impl->context) != PA_CONTEXT_READY) return false;
    Query q;
    q.api = &impl->api;
    q.pid = std::to_string(static_cast<long>(getpid()));
    pa_operation* op = impl->api.sinkInputs(impl->context, &OnSinkInput, &q);
    if (!op) return false;
    const auto deadline = Deadline(timeoutSeconds);
    bool done = true;
    // The operation also leaves the running state when the connection is lost; `q.found` then
    // tells whether an answer had arrived. On failure `seconds` keeps the caller's value.
    while (impl->api.operationState(op) == PA_OPERATION_RUNNING)
        if (!impl->Step(deadline)) {
            done = false;
            break;
        }
    // An answer after the deadline must not reach the query gone by then.
    if (!done) impl->api.operationCancel(op);
    impl->api.operationUnref(op);
    if (!done || !q.found) return false;
    seconds = q.seconds;
    return true;
}

double PulseLatency::OutputFrames(std::vector<Reading> readings) {
    if (readings.empty()) return 0.0;
    std::vector<double> sums;
    sums.reserve(readings.size());
    for (const Reading& r : readings) sums.push_back(r.lineAhead + r.serverFrames);
    std::sort(sums.begin(), sums.end());
    const size_t n = sums.size();
    // The median keeps one odd reading from shifting the result. Sums 2300, 2300 and 2900 give
    // index 1, so 2300; with only 2300 and 2400 the two middle ones average to 2350.
    return n % 2 == 1 ? sums[n / 2] : 0.5 * (sums[n / 2 - 1] + sums[n / 2]);
}

}  // namespace engine
