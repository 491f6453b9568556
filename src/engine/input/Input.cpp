/*
 * Turns raw pointer, key and axis events into input state that holds steady for a whole frame. The
 * push functions only append to a queue; ProcessEvents, run by the subsystem at the start of a
 * frame, clears the one-frame flags, replays what was held back last frame and then applies the
 * queue. Changes that would hide a phase or a key edge go to a deferred list for the next frame.
 * The readers look at the resulting state and alter nothing. All of it sits in one unlocked
 * object, so pushing, processing and reading belong on one thread.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cctype>
#include <cmath>
#include <vector>

#include "engine/core/FrameLoop.h"
#include "engine/core/Screen.h"
#include "engine/core/Subsystem.h"

namespace engine {

// Sections: raw event queue · per-frame state · touch phases · keys · public API

namespace {

// One record serves all kinds of event: kind decides which fields are read, and the others keep
// their defaults.
struct RawEvent {
    enum class Kind { Pointer, Key, Axis, CancelAll } kind = Kind::Pointer;
    long long source = 0;
    PointerAction action = PointerAction::Down;
    glm::vec2 pixels{0.0f};
    Key key = Key::None;
    bool down = false;
    GamepadAxis axis = GamepadAxis::LeftX;
    float value = 0.0f;
};

struct ActiveTouch {
    long long source = 0;
    Touch touch;
    bool changedThisFrame = false;  // began or ended in this frame
};

constexpr int keyCount = static_cast<int>(Key::Count);
constexpr int axisCount = static_cast<int>(GamepadAxis::Count);

struct State {
    std::vector<RawEvent> queue;
    // The batch being applied, kept apart from deferred so that handlers can defer events while
    // the loop walks this one.
    std::vector<RawEvent> processing;
    std::vector<RawEvent> deferred;  // events that must wait for the next frame to keep their phase
    // Sources with an event waiting in deferred; whatever else they send this frame must queue
    // behind it.
    std::vector<long long> deferredSources;
    std::vector<ActiveTouch> touches;
    std::array<bool, keyCount> held{};
    std::array<bool, keyCount> down{};
    std::array<bool, keyCount> up{};
    // The same mark for keys: a change of this key is already waiting.
    std::array<bool, keyCount> deferredKey{};
    std::array<float, axisCount> axes{};
    glm::vec2 mouse{0.0f};

    State() {
        // Clearing a vector keeps its capacity, so ordinary frames reuse this memory instead of
        // allocating.
        queue.reserve(64);
        processing.reserve(64);
        deferred.reserve(16);
        deferredSources.reserve(16);
        touches.reserve(Input::maxTouches);
    }
};

State& S() {
    // Built on the first call, so it exists however early in start-up an event is pushed.
    static State s;
    return s;
}

class InputSubsystem : public Subsystem {
public:
    void BeginFrame() override { Input::ProcessEvents(); }
};
InputSubsystem subsystem;

// Indexed by the numeric value of Key, so the order here must follow the enum exactly; a new key
// needs its name at the same place.
constexpr std::array<std::string_view, keyCount> keyNames = {
    "None", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S",
    "T", "U", "V", "W", "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "Left", "Right",
    "Up", "Down", "Space", "Escape", "Return", "Backspace", "Tab", "F1", "F2", "F3", "F4", "F5", "F6",
    "F7", "F8", "F9", "F10", "F11", "F12"};

bool Finished(const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; }

// With fingers 0, 1 and 2 down, lifting 1 makes 1 the next id handed out. A touch that ended this
// frame is still in the list and keeps its id until the next frame.
int SmallestFreeFinger() {
    for (int id = 0;; ++id) {
        bool used = std::any_of(S().touches.begin(), S().touches.end(),
                                [id](const ActiveTouch& t) { return t.touch.fingerId == id; });
        if (!used) return id;
    }
}

// The pointer lasts only until touches is next added to or erased from.
ActiveTouch* FindTouch(long long source) {
    for (auto& t : S().touches)
        if (t.source == source) return &t;
    return nullptr;
}

bool IsDeferred(long long source) {
    auto& d = S().deferredSources;
    return std::find(d.begin(), d.end(), source) != d.end();
}

void Defer(const RawEvent& e) {
    S().deferred.push_back(e);
    if (!IsDeferred(e.source)) S().deferredSources.push_back(e.source);
}

// The delta adds up over the frame's events: moves from x 10 to 14 and then to 20 give 4 + 6 = 10.
// ProcessEvents sets it back to zero each frame.
void SetPosition(Touch& t, glm::vec2 pixels) {
    t.deltaPosition += pixels - t.position;
    t.position = pixels;
    t.viewportPosition = Input::PixelsToViewport(pixels);
}

// A touch that began this frame keeps Began even if it also moved; an up that comes in the
// frame of its down waits one frame, and so does a down in the frame its touch ended, so that
// every phase is seen for one frame. Later events of a deferred source wait too, in order.
void ApplyPointer(const RawEvent& e) {
    // Done before any deferral or touch lookup, so the mouse position also follows hovering and
    // events that have to wait.
    if (e.source == Input::mouseSource) S().mouse = e.pixels;
    // Once one event of a source waits, the later ones must too, or a move could overtake the
    // release before it.
    if (IsDeferred(e.source)) {
        Defer(e);
        return;
    }
    ActiveTouch* t = FindTouch(e.source);
    bool finished = t && Finished(t->touch);
    switch (e.action) {
    case PointerAction::Down:
        if (finished) {
            Defer(e);
        } else if (t) {
            // A second down for a finger that is already down counts as a move.
            SetPosition(t->touch, e.pixels);
            if (t->touch.phase != TouchPhase::Began) t->touch.phase = TouchPhase::Moved;
        } else if (static_cast<int>(S().touches.size()) < Input::maxTouches) {
            // With all slots taken the down is dropped, and the later moves and ups of that source
            // find no touch and do nothing. Touches that ended this frame still fill their slots.
            ActiveTouch n;
            n.source = e.source;
            n.touch.fingerId = SmallestFreeFinger();
            n.touch.phase = TouchPhase::Began;
            n.touch.position = n.touch.startPosition = e.pixels;
            n.touch.viewportPosition = Input::PixelsToViewport(e.pixels);
            n.changedThisFrame = true;
            S().touches.push_back(n);
        }
        break;
    case PointerAction::Move:
        if (!t) break;  // a hovering mouse makes no touch
        if (finished) {
            Defer(e);
            break;
        }
        SetPosition(t->touch, e.pixels);
        if (t->touch.phase != TouchPhase::Began) t->touch.phase = TouchPhase::Moved;
        break;
    case PointerAction::Up:
    case PointerAction::Cancel:
        // A release with no touch, or one after the touch has already ended or been cancelled, has
        // nothing to change.
        if (!t || finished) break;
        // Finished touches were dealt with above, so here the flag means the touch began this
        // frame. A tap that falls entirely within frame 5 reads Began in 5 and Ended in 6, and is
        // gone in 7.
        if (t->changedThisFrame) {
            Defer(e);
            break;
        }
        SetPosition(t->touch, e.pixels);
        t->touch.phase = e.action == PointerAction::Up ? TouchPhase::Ended : TouchPhase::Canceled;
        t->changedThisFrame = true;
        break;
    }
}

void ApplyKey(const RawEvent& e) {
    auto k = static_cast<size_t>(e.key);
    auto& s = S();
    // A press is held back by a release this frame, and a release by a press. Down, up, down in
    // one frame spreads over three: the first down applies now, the up in the next frame, and the
    // last down in the one after, because it then meets that up.
    if (s.deferredKey[k] || (e.down ? s.up[k] : s.down[k])) {
        // A second change of the same key in one frame waits, so down and up are both seen.
        s.deferredKey[k] = true;
        s.deferred.push_back(e);
        return;
    }
    if (e.down == s.held[k]) return;  // key repeat or a stray release
    s.held[k] = e.down;
    (e.down ? s.down[k] : s.up[k]) = true;
}

void CancelAll() {
    auto& s = S();
    for (auto& t : s.touches) {
        // A touch that already ended keeps its phase, so a normal release isn't turned into a
        // cancel.
        if (Finished(t.touch)) continue;
        t.touch.phase = TouchPhase::Canceled;
        t.changedThisFrame = true;
    }
    for (size_t k = 0; k < s.held.size(); ++k)
        if (s.held[k]) {
            s.held[k] = false;
            // Reported as a release, so code that waits for GetKeyUp also hears of it when focus
            // is lost.
            s.up[k] = true;
        }
    s.axes.fill(0.0f);
    // What waited for this frame belongs to the focus that was lost.
    s.deferred.clear();
    // These marks must go with the events, or input arriving after the cancel would wait behind
    // events that no longer exist.
    s.deferredSources.clear();
    s.deferredKey.fill(false);
}

const ActiveTouch* MouseTouch() {
    for (const auto& t : S().touches)
        if (t.source == Input::mouseSource) return &t;
    return nullptr;
}

// Leaves out None and Count; the readers and PushKey test this before the key becomes an array
// index.
bool KeyInRange(Key key) { return key > Key::None && key < Key::Count; }

}  // namespace

// ---------------------------------------------------------------- frame processing

void Input::ProcessEvents() {
    auto& s = S();
    // Touches that ended last frame are gone; the rest start the frame stationary.
    std::erase_if(s.touches, [](const ActiveTouch& t) { return Finished(t.touch); });
    for (auto& t : s.touches) {
        t.touch.phase = TouchPhase::Stationary;
        t.touch.deltaPosition = glm::vec2(0.0f);
        // With the flag cleared, an up held back last frame can now end its touch.
        t.changedThisFrame = false;
    }
    s.down.fill(false);
    s.up.fill(false);
    // The marks have to be cleared before the replay, otherwise each deferred event would find its
    // own mark and wait again, frame after frame.
    s.deferredKey.fill(false);
    s.deferredSources.clear();

    // Deferred events from last frame come first, then this frame's queue, in arrival order.
    s.processing.clear();
    s.processing.insert(s.processing.end(), s.deferred.begin(), s.deferred.end());
    s.processing.insert(s.processing.end(), s.queue.begin(), s.queue.end());
    // Emptied before the loop, because the handlers refill it with what must wait for the next
    // frame.
    s.deferred.clear();
    s.queue.clear();

    for (const RawEvent& e : s.processing) {
        switch (e.kind) {
        case RawEvent::Kind::Pointer: ApplyPointer(e); break;
        case RawEvent::Kind::Key: ApplyKey(e); break;
        // Axes have no phases, so nothing is deferred and the last value of the frame wins.
        case RawEvent::Kind::Axis: s.axes[static_cast<size_t>(e.axis)] = e.value; break;
        case RawEvent::Kind::CancelAll: CancelAll(); break;
        }
    }
}

void Input::Install() {
    // Removing first keeps a repeated call from registering the subsystem twice.
    FrameLoop::Remove(&subsystem);
    FrameLoop::Add(&subsystem);
}

// Drops everything at once: unlike a cancel, no touch reads Canceled and no key reads as released.
void Input::Reset() {
    auto& s = S();
    s.queue.clear();
    s.processing.clear();
    s.deferred.clear();
    s.deferredSources.clear();
    s.touches.clear();
    s.held.fill(false);
    s.down.fill(false);
    s.up.fill(false);
    s.deferredKey.fill(false);
    s.axes.fill(0.0f);
    s.mouse = glm::vec2(0.0f);
}

// ---------------------------------------------------------------- reading

int Input::touchCount() { return static_cast<int>(S().touches.size()); }

// The reference points into the touch list, so copy the touch if it is needed beyond this frame.
// Where asserts are compiled out, a bad index yields a placeholder with finger id -1.
const Touch& Input::GetTouch(int index) {
    assert(index >= 0 && index < touchCount());
    if (index < 0 || index >= touchCount()) {
        static const Touch none{.fingerId = -1, .phase = TouchPhase::Canceled};
        return none;
    }
    return S().touches[static_cast<size_t>(index)].touch;
}

bool Input::GetKey(Key key) { return KeyInRange(key) && S().held[static_cast<size_t>(key)]; }
bool Input::GetKeyDown(Key key) { return KeyInRange(key) && S().down[static_cast<size_t>(key)]; }
bool Input::GetKeyUp(Key key) { return KeyInRange(key) && S().up[static_cast<size_t>(key)]; }

float Input::GetAxis(GamepadAxis axis) {
    // A negative value turns into a huge unsigned one, so the single comparison below rejects both
    // ends.
    auto a = static_cast<size_t>(axis);
    return a < S().axes.size() ? S().axes[a] : 0.0f;
}

glm::vec2 Input::mousePosition() { return S().mouse; }

bool Input::GetMouseButton() {
    const ActiveTouch* t = MouseTouch();
    // The touch stays in the list through its last frame, so its phase must be checked as well as
    // its presence.
    return t && !Finished(t->touch);
}

bool Input::GetMouseButtonDown() {
    const ActiveTouch* t = MouseTouch();
    return t && t->touch.phase == TouchPhase::Began;
}

// True for a cancelled press too, and for one frame only, as ProcessEvents then erases the touch.
bool Input::GetMouseButtonUp() {
    const ActiveTouch* t = MouseTouch();
    return t && Finished(t->touch);
}

// Opposite keys cancel out. A with the stick at 0.25 gives -0.75, and D with the stick at 0.5 is
// clamped from 1.5 to 1.
float Input::HorizontalAxis() {
    float keys = 0.0f;
    if (GetKey(Key::A) || GetKey(Key::Left)) keys -= 1.0f;
    if (GetKey(Key::D) || GetKey(Key::Right)) keys += 1.0f;
    return std::clamp(keys + GetAxis(GamepadAxis::LeftX), -1.0f, 1.0f);
}

// On a 1000 by 500 screen, pixel (250, 375) becomes (0.25, 0.75). The screen size must not be
// zero.
glm::vec2 Input::PixelsToViewport(glm::vec2 pixels) {
    return pixels / glm::vec2(static_cast<float>(Screen::width), static_cast<float>(Screen::height));
}

glm::vec2 Input::ViewportToPixels(glm::vec2 viewport) {
    return viewport * glm::vec2(static_cast<float>(Screen::width), static_cast<float>(Screen::height));
}

// ---------------------------------------------------------------- feeding

void Input::PushPointer(long long source, PointerAction action, glm::vec2 pixels) {
    RawEvent e;
    e.kind = RawEvent::Kind::Pointer;
    e.source = source;
    e.action = action;
    e.pixels = pixels;
    S().queue.push_back(e);
}

void Input::PushKey(Key key, bool down) {
    // ApplyKey indexes its arrays without a check, so keys outside the range are stopped here.
    if (!KeyInRange(key)) return;
    RawEvent e;
    e.kind = RawEvent::Kind::Key;
    e.key = key;
    e.down = down;
    S().queue.push_back(e);
}

void Input::PushAxis(GamepadAxis axis, float value) {
    if (axis >= GamepadAxis::Count) return;
    RawEvent e;
    e.kind = RawEvent::Kind::Axis;
    e.axis = axis;
    // NaN would pass through clamp unchanged, so non-finite values are replaced by a centred
    // stick.
    e.value = std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
    S().queue.push_back(e);
}

// Queued like other events: what was pushed earlier is applied and then cancelled, and what comes
// later still counts.
void Input::PushCancelAll() {
    RawEvent e;
    e.kind = RawEvent::Kind::CancelAll;
    S().queue.push_back(e);
}

// On a 1000 by 500 screen, script point (0.25, 0.25) flips to (0.25, 0.75) and is pushed as pixel
// (250, 375).
void Input::InjectPointer(PointerAction action, float xFraction, float yFraction) {
    // Script fractions have (0, 0) at the top left; pixels here have it at the bottom left.
    PushPointer(mouseSource, action, ViewportToPixels({xFraction, 1.0f - yFraction}));
}

Key Input::KeyFromName(std::string_view name) {
    auto same = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   // tolower is undefined for negative values other than EOF, which a plain char
                   // can hold, hence the casts.
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    };
    // Starts past None, which needs no match because it is also the result for unknown names.
    for (int k = 1; k < keyCount; ++k)
        if (same(name, keyNames[static_cast<size_t>(k)])) return static_cast<Key>(k);
    if (same(name, "Enter")) return Key::Return;
    if (same(name, "Esc")) return Key::Escape;
    return Key::None;
}

std::string_view Input::KeyName(Key key) {
    // Count and values outside the enum read as "None". The views refer to string literals, so
    // they stay valid.
    auto k = static_cast<int>(key);
    return k >= 0 && k < keyCount ? keyNames[static_cast<size_t>(k)] : "None";
}

}  // namespace engine
