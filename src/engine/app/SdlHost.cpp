#include "engine/app/SdlHost.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "engine/app/AppFocus.h"
#include "engine/app/Application.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/render/Bitmap.h"
#include "engine/render/Renderer.h"

namespace engine {

// Sections: key and axis maps · window and context · events · frame pacing · screenshots

namespace {

Key KeyFromScancode(SDL_Scancode sc) {
    // Physical keys, so that A/D steer from the same place on every layout.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return static_cast<Key>(static_cast<int>(Key::A) + (sc - SDL_SCANCODE_A));
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Num1) + (sc - SDL_SCANCODE_1));
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (sc - SDL_SCANCODE_F1));
    switch (sc) {
    case SDL_SCANCODE_0: return Key::Num0;
    case SDL_SCANCODE_LEFT: return Key::Left;
    case SDL_SCANCODE_RIGHT: return Key::Right;
    case SDL_SCANCODE_UP: return Key::Up;
    case SDL_SCANCODE_DOWN: return Key::Down;
    case SDL_SCANCODE_SPACE: return Key::Space;
    case SDL_SCANCODE_ESCAPE: return Key::Escape;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return Key::Return;
    case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
    case SDL_SCANCODE_TAB: return Key::Tab;
    default: return Key::None;
    }
}

// SDL's stick range is -32768 … 32767 with y down; ours is -1 … 1 with y up, and the dead
// zone is cut out so that a resting stick reads 0 and full travel still reads 1.
float StickValue(int16_t raw, float deadZone) {
    float v = std::max(-1.0f, static_cast<float>(raw) / 32767.0f);
    float m = std::fabs(v);
    if (m <= deadZone) return 0.0f;
    return std::copysign((m - deadZone) / (1.0f - deadZone), v);
}

bool AxisFromSdl(uint8_t axis, GamepadAxis& out, bool& flip) {
    flip = false;
    switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: out = GamepadAxis::LeftX; return true;
    case SDL_CONTROLLER_AXIS_LEFTY: out = GamepadAxis::LeftY; flip = true; return true;
    case SDL_CONTROLLER_AXIS_RIGHTX: out = GamepadAxis::RightX; return true;
    case SDL_CONTROLLER_AXIS_RIGHTY: out = GamepadAxis::RightY; flip = true; return true;
    default: return false;
    }
}

// Gamepad buttons press the keys they stand for: A = Space, B and Start = Escape, the d-pad
// the arrows (which steer, and move through worlds and lists).
Key KeyFromPadButton(uint8_t button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return Key::Space;
    case SDL_CONTROLLER_BUTTON_B:
    case SDL_CONTROLLER_BUTTON_START: return Key::Escape;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return Key::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return Key::Right;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return Key::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return Key::Down;
    default: return Key::None;
    }
}

// Fingers of all touch devices share one id space; mouse and script use negative ids.
long long FingerSource(SDL_TouchID device, SDL_FingerID finger) {
    auto mixed = static_cast<unsigned long long>(device) * 1000003ull ^ static_cast<unsigned long long>(finger);
    return static_cast<long long>(mixed & 0x7fffffffffffffffull);
}

}  // namespace

// ---------------------------------------------------------------- window and context

SdlHost::~SdlHost() {
    // GPU names go before the context that owns them.
    FrameLoop::Remove(&Renderer::Get());
    if (context && Renderer::Get().IsInitialised()) Renderer::Get().Shutdown();
    for (void* p : pads) SDL_GameControllerClose(static_cast<SDL_GameController*>(p));
    pads.clear();
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    if (window || context) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    // The video subsystem (the display connection) stays until the process ends: closing it
    // unloads the GL driver, whose remaining allocations would then read as leaks.
}

// The window's own framebuffer is single-sampled: the renderer draws into its multisampled
// buffers, resolves them and copies the picture here.
bool SdlHost::CreateWindowAndContext(const HostOptions& options) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                              options.height, flags);
    if (!window) return false;
    context = SDL_GL_CreateContext(window);
    if (!context) {
        SDL_DestroyWindow(window);
        window = nullptr;
        return false;
    }
    return true;
}

bool SdlHost::Init(const HostOptions& options) {
    // Touches arrive as finger events; SDL's mouse copies of them would make a second touch.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        Log::Line(std::string("cannot start the window system: ") + SDL_GetError());
        return false;
    }
    if (!CreateWindowAndContext(options)) {
        Log::Line(std::string("cannot open an OpenGL 3.3 core window: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
        return false;
    }
    SDL_GL_MakeCurrent(window, context);
    // The display's refresh may be a multiple of 60: swap every n-th vertical blank.
    int interval = 1;
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window), &mode) == 0 && mode.refresh_rate > 0)
        interval = std::max(1, static_cast<int>(std::lround(mode.refresh_rate / targetFps)));
    if (SDL_GL_SetSwapInterval(interval) != 0 && interval != 1) SDL_GL_SetSwapInterval(1);

    float ddpi = 0.0f;
    if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window), &ddpi, nullptr, nullptr) == 0 && ddpi > 0.0f)
        Screen::dpi = ddpi;

    UpdateSize();
    RendererOptions ro;
    ro.msaaSamples = msaaSamples;  // the renderer falls back to what the driver offers
    if (!Renderer::Get().Init(ro)) {
        Log::Line("cannot start the renderer in this window");
        return false;
    }
    Renderer::Get().Resize(width, height);
    FrameLoop::Remove(&Renderer::Get());
    FrameLoop::Add(&Renderer::Get());
    SDL_ShowWindow(window);
    UpdateSize();
    Screen::fullScreen = false;
    lastFrame = frameStart = SDL_GetPerformanceCounter();
    return true;
}

void SdlHost::UpdateSize() {
    SDL_GetWindowSize(window, &windowW, &windowH);
    SDL_GL_GetDrawableSize(window, &width, &height);
    width = std::max(width, 1);
    height = std::max(height, 1);
    Screen::Set(width, height);
    if (Renderer::Get().IsInitialised()) Renderer::Get().Resize(Screen::width, Screen::height);
}

void SdlHost::PushPointerInArea(long long source, PointerAction action, glm::vec2 windowPixels) {
    auto band = std::find(bandPresses.begin(), bandPresses.end(), source);
    if (band != bandPresses.end()) {
        if (action == PointerAction::Up || action == PointerAction::Cancel) bandPresses.erase(band);
        return;
    }
    glm::vec2 p;
    const bool inside = Screen::WindowToArea(windowPixels, p);
    if (!inside) {
        if (action == PointerAction::Down) {
            bandPresses.push_back(source);
            return;
        }
        if (action == PointerAction::Move && source == Input::mouseSource && !Input::GetMouseButton()) return;
        // A press that began inside keeps going at the area's edge.
        p = glm::clamp(p, glm::vec2(0.0f), glm::vec2(static_cast<float>(Screen::width) - 0.5f, static_cast<float>(Screen::height) - 0.5f));
    }
    Input::PushPointer(source, action, p);
}

void SdlHost::SetFullScreen(bool on) {
    if (!window) return;
    if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Line(std::string("cannot switch full screen: ") + SDL_GetError());
        return;
    }
    Screen::fullScreen = on;
    UpdateSize();
}

// ---------------------------------------------------------------- events

void SdlHost::UpdatePause() { AppFocus::SetPaused(minimised || !focused); }

bool SdlHost::PumpEvents() {
    frameStart = SDL_GetPerformanceCounter();
    // Window coordinates to drawable pixels (they differ on high-density screens), y flipped.
    auto pixels = [this](int x, int y) {
        float sx = windowW > 0 ? static_cast<float>(width) / static_cast<float>(windowW) : 1.0f;
        float sy = windowH > 0 ? static_cast<float>(height) / static_cast<float>(windowH) : 1.0f;
        return glm::vec2((static_cast<float>(x) + 0.5f) * sx, static_cast<float>(height) - (static_cast<float>(y) + 0.5f) * sy);
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: quit = true; break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED: UpdateSize(); break;
            // Without a window manager a window comes back from the task bar only as shown.
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_HIDDEN: minimised = true; break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_SHOWN: minimised = false; break;
            case SDL_WINDOWEVENT_FOCUS_LOST: focused = false; break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: focused = true; break;
            case SDL_WINDOWEVENT_CLOSE: quit = true; break;
            default: break;
            }
            UpdatePause();
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            PushPointerInArea(Input::mouseSource, e.type == SDL_MOUSEBUTTONDOWN ? PointerAction::Down : PointerAction::Up,
                              pixels(e.button.x, e.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            PushPointerInArea(Input::mouseSource, PointerAction::Move, pixels(e.motion.x, e.motion.y));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger positions are fractions of the window with y down.
            glm::vec2 p(e.tfinger.x * static_cast<float>(width), (1.0f - e.tfinger.y) * static_cast<float>(height));
            PointerAction a = e.type == SDL_FINGERDOWN   ? PointerAction::Down
                              : e.type == SDL_FINGERUP ? PointerAction::Up
                                                       : PointerAction::Move;
            PushPointerInArea(FingerSource(e.tfinger.touchId, e.tfinger.fingerId), a, p);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (e.key.repeat) break;
            Input::PushKey(KeyFromScancode(e.key.keysym.scancode), e.type == SDL_KEYDOWN);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) pads.push_back(pad);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            for (size_t i = 0; i < pads.size(); ++i) {
                auto* pad = static_cast<SDL_GameController*>(pads[i]);
                if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) != e.cdevice.which) continue;
                SDL_GameControllerClose(pad);
                pads.erase(pads.begin() + static_cast<long>(i));
                for (int a = 0; a < static_cast<int>(GamepadAxis::Count); ++a)
                    Input::PushAxis(static_cast<GamepadAxis>(a), 0.0f);
                break;
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            Input::PushKey(KeyFromPadButton(e.cbutton.button), e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_CONTROLLERAXISMOTION: {
            GamepadAxis axis;
            bool flip = false;
            if (!AxisFromSdl(e.caxis.axis, axis, flip)) break;
            float v = StickValue(e.caxis.value, stickDeadZone);
            Input::PushAxis(axis, flip ? -v : v);
            break;
        }
        default: break;
        }
    }
    // The renderer draws what other subsystems prepare at render time (the UI's draw list),
    // so it keeps the last place whoever joined the frame loop after the window opened.
    // Nothing of a minimised window is seen: it draws nothing until it is back.
    FrameLoop::Remove(&Renderer::Get());
    if (!minimised) FrameLoop::Add(&Renderer::Get());
    return !quit;
}

// ---------------------------------------------------------------- frame pacing

float SdlHost::FrameSeconds() {
    uint64_t now = SDL_GetPerformanceCounter();
    double seconds = static_cast<double>(now - lastFrame) / static_cast<double>(SDL_GetPerformanceFrequency());
    lastFrame = now;
    // The first frame stands for one target frame (not the time the scene took to load).
    if (firstFrame || !(seconds > 0.0)) seconds = 1.0 / targetFps;
    firstFrame = false;
    return static_cast<float>(seconds);
}

// With vsync the swap already waits; without it (or on a fast display that ignores the
// interval) the frame sleeps to the target rate instead of spinning.
void SdlHost::Pace() {
    // The rest of the frame's period is slept, never spun: a frame that used most of its budget
    // still waits for the rest. A minimised window wakes a few times a second only.
    const float cap = Application::FrameRateCap();
    const double fps = minimised ? minimisedFps : cap > 0.0f ? std::min(cap, targetFps) : targetFps;
    const double period = 1.0 / fps;
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    const double left = period - static_cast<double>(SDL_GetPerformanceCounter() - frameStart) / freq;
    if (left > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
}

void SdlHost::Present() {
    if (Input::GetKeyDown(Key::F11)) SetFullScreen(!Screen::fullScreen);
    if (!minimised) SDL_GL_SwapWindow(window);
    Pace();
}

// ---------------------------------------------------------------- screenshots

// The whole window: the game's area with the bands beside it, as the player sees it.
bool SdlHost::SaveScreenshot(const std::string& path) {
    Bitmap picture;
    if (!Renderer::Get().ReadScreen(picture)) {
        Log::Line("screenshot " + path + ": no frame has been drawn yet");
        return false;
    }
    if (picture.width == Screen::windowWidth && picture.height == Screen::windowHeight) return picture.WritePng(path);
    Bitmap window;
    window.Resize(Screen::windowWidth, Screen::windowHeight);
    const glm::u8vec4 band(glm::clamp(Screen::bandColor, 0.0f, 1.0f) * 255.0f + 0.5f);
    for (int y = 0; y < window.height; ++y)
        for (int x = 0; x < window.width; ++x) window.SetPixel(x, y, band);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) window.SetPixel(Screen::areaX + x, Screen::areaY + y, picture.GetPixel(x, y));
    return window.WritePng(path);
}

}  // namespace engine
