#include "engine/app/AutomationInput.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <glm/glm.hpp>
#include <string>

#include "engine/app/AppFocus.h"
#include "engine/app/Automation.h"
#include "engine/app/Host.h"
#include "engine/input/Input.h"

namespace engine {
namespace {

using Args = Automation::Args;

// The script driver runs one command at a time, so the state of the one in progress is shared.
struct Gesture {
    glm::vec2 last{0.5f, 0.5f};  // script fractions of the last pointer event
    bool atEnd = false;          // drag: the pointer reached its end point
    Key key = Key::None;
};
Gesture gesture;

// Arguments were checked as numbers when the script was parsed.
float Number(const std::string& text) { return std::strtof(text.c_str(), nullptr); }

bool ReadPoint(const Args& a, size_t i, glm::vec2& out, std::string& why) {
    glm::vec2 p{Number(a[i]), Number(a[i + 1])};
    if (!(p.x >= 0.0f && p.x <= 1.0f && p.y >= 0.0f && p.y <= 1.0f)) {
        why = fmt::format("{} {} is off the screen: positions are fractions in 0 … 1", a[i], a[i + 1]);
        return false;
    }
    out = p;
    return true;
}

void Pointer(PointerAction action, glm::vec2 p) {
    gesture.last = p;
    Input::InjectPointer(action, p.x, p.y);
}

CommandResult PointerAt(PointerAction action, const Args& a) {
    glm::vec2 p;
    std::string why;
    if (!ReadPoint(a, 0, p, why)) return CommandResult::Fail(why);
    Pointer(action, p);
    return CommandResult::Done();
}

// Down on its first frame, up on the next: the touch is seen as began, then ended.
CommandResult Tap(const Args& a, const CommandContext& ctx) {
    if (ctx.frame == 0) {
        CommandResult r = PointerAt(PointerAction::Down, a);
        return r.kind == CommandResult::Kind::Done ? CommandResult::Running() : r;
    }
    Pointer(PointerAction::Up, gesture.last);
    return CommandResult::Done();
}

// Down at the start, a straight move over S unscaled seconds (one step per frame), one frame
// at the end point, then up there.
CommandResult Drag(const Args& a, const CommandContext& ctx) {
    glm::vec2 from, to;
    std::string why;
    if (!ReadPoint(a, 0, from, why) || !ReadPoint(a, 2, to, why)) return CommandResult::Fail(why);
    float seconds = Number(a[4]);
    if (!(seconds >= 0.0f)) return CommandResult::Fail(fmt::format("duration {} must be >= 0", a[4]));
    if (ctx.frame == 0) {
        gesture.atEnd = false;
        Pointer(PointerAction::Down, from);
        return CommandResult::Running();
    }
    if (gesture.atEnd) {
        Pointer(PointerAction::Up, to);
        return CommandResult::Done();
    }
    float t = seconds > 0.0f ? ctx.elapsed / seconds : 1.0f;
    if (t >= 1.0f - 1e-6f) {
        gesture.atEnd = true;
        Pointer(PointerAction::Move, to);
    } else {
        Pointer(PointerAction::Move, glm::mix(from, to, t));
    }
    return CommandResult::Running();
}

// Pressed on its first frame, released on the next; `key NAME down` or `up` only presses or
// only releases (a held key).
CommandResult KeyPress(const Args& a, const CommandContext& ctx) {
    if (ctx.frame == 0) {
        gesture.key = Input::KeyFromName(a[0]);
        if (gesture.key == Key::None) return CommandResult::Fail(fmt::format("unknown key \"{}\"", a[0]));
        if (a.size() > 1) {  // the parser let only "down" or "up" through
            Input::PushKey(gesture.key, a[1] == "down");
            return CommandResult::Done();
        }
        Input::PushKey(gesture.key, true);
        return CommandResult::Running();
    }
    Input::PushKey(gesture.key, false);
    return CommandResult::Done();
}

}  // namespace

void AutomationInput::Register(Host* host, std::function<void()> quit) {
    gesture = {};
    Automation::RegisterCommand("down", 2, 2, [](const Args& a, const CommandContext&) {
        return PointerAt(PointerAction::Down, a);
    });
    Automation::RegisterCommand("move", 2, 2, [](const Args& a, const CommandContext&) {
        return PointerAt(PointerAction::Move, a);
    });
    Automation::RegisterCommand("up", 0, 0, [](const Args&, const CommandContext&) {
        Pointer(PointerAction::Up, gesture.last);
        return CommandResult::Done();
    });
    Automation::RegisterCommand("tap", 2, 2, Tap);
    Automation::RegisterCommand("drag", 5, 5, Drag);
    Automation::RegisterCommand("key", 1, 2, KeyPress);
    Automation::RegisterCommand("background", 0, 0, [](const Args&, const CommandContext&) {
        AppFocus::SetPaused(true);
        return CommandResult::Done();
    });
    Automation::RegisterCommand("foreground", 0, 0, [](const Args&, const CommandContext&) {
        AppFocus::SetPaused(false);
        return CommandResult::Done();
    });
    // The run ends after this frame; the commands after `quit` never run, as after a real close.
    Automation::RegisterCommand("quit", 0, 0, [quit](const Args&, const CommandContext& ctx) {
        if (ctx.frame == 0 && quit) quit();
        return CommandResult::Running();
    });
    Automation::RegisterCommand("screenshot", 1, 1, [host](const Args& a, const CommandContext&) {
        if (!host || host->IsHeadless())
            return CommandResult::Fail("screenshots need a window (windowed runs only): nothing written");
        if (!host->SaveScreenshot(a[0])) return CommandResult::Fail(fmt::format("could not write {}", a[0]));
        return CommandResult::Done();
    });
}

}  // namespace engine
