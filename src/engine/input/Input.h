// Touches, mouse, keys and gamepad axes as the game reads them each frame.
// Platform hosts and the automation driver push raw events; phases are computed once per frame.
#pragma once
#include <glm/glm.hpp>
#include <string_view>

namespace engine {

// Screen pixel positions have their origin at the bottom left, y up (as cameras use them);
// viewport positions are the same divided by the screen size, [0, 1] across the screen.
enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;  // smallest free id when the finger went down
    TouchPhase phase = TouchPhase::Began;
    glm::vec2 position{0.0f};  // pixels, bottom-left origin
    glm::vec2 viewportPosition{0.0f};
    glm::vec2 deltaPosition{0.0f};  // pixels moved since the last frame
    glm::vec2 startPosition{0.0f};  // where the finger went down
};

enum class Key {
    None,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    Left, Right, Up, Down, Space, Escape, Return, Backspace, Tab,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count
};

enum class GamepadAxis { LeftX, LeftY, RightX, RightY, Count };

enum class PointerAction { Down, Move, Up, Cancel };

class Input {
public:
    static constexpr int maxTouches = 10;
    // Source id of the mouse (and of the automation driver, which stands in for it);
    // fingers use their platform id (>= 0).
    static constexpr long long mouseSource = -1;

    // ---- Reading (game code) ----
    // Touches in the order they went down; the first is the one a single-finger game reads.
    static int touchCount();
    static const Touch& GetTouch(int index);
    static bool GetKey(Key key);
    static bool GetKeyDown(Key key);  // went down this frame
    static bool GetKeyUp(Key key);    // went up this frame
    // Stick position in [-1, 1] (x right, y up), dead zone already applied.
    static float GetAxis(GamepadAxis axis);
    // Left stick x plus A/D and Left/Right keys, in [-1, 1].
    static float HorizontalAxis();
    static glm::vec2 mousePosition();  // pixels, bottom-left origin; last known
    static bool GetMouseButton();      // primary button held
    static bool GetMouseButtonDown();  // pressed this frame
    static bool GetMouseButtonUp();    // released this frame

    // Conversions between pixels (bottom-left) and viewport fractions (bottom-left).
    static glm::vec2 PixelsToViewport(glm::vec2 pixels);
    static glm::vec2 ViewportToPixels(glm::vec2 viewport);

    // ---- Feeding (hosts, automation) ----
    // A pointer event at a pixel position with bottom-left origin. `source` is the platform's
    // finger id (>= 0) or mouseSource.
    static void PushPointer(long long source, PointerAction action, glm::vec2 pixels);
    static void PushKey(Key key, bool down);
    static void PushAxis(GamepadAxis axis, float value);
    // Focus lost: every touch is cancelled, every key released and the sticks centred.
    static void PushCancelAll();
    // The script's form: fractions of the screen with (0, 0) at the top left, fed as the mouse.
    static void InjectPointer(PointerAction action, float xFraction, float yFraction);
    static Key KeyFromName(std::string_view name);  // case-insensitive; Key::None if unknown
    static std::string_view KeyName(Key key);

    // ---- Frame loop ----
    // Joins the frame loop (idempotent; FrameLoop::Reset drops it).
    static void Install();
    // Turns the queued raw events into this frame's touches and key states.
    static void ProcessEvents();
    static void Reset();
};

}  // namespace engine
