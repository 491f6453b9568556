#include "engine/ui/Monkey.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/Automation.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/Random.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/UiAutomation.h"

// One gesture at a time, each a few pointer events spread over frames. Plain random presses
// rarely hit a small button, so a share of the gestures press the centre of a button that can
// be clicked now; the rest go anywhere on the screen, so covered and empty places get pressed too.
namespace engine {
namespace {

struct Step {
    PointerAction action;
    glm::vec2 at;   // script fractions, (0, 0) top left
    int waitAfter;  // frames before the next step
};

struct State {
    std::mt19937_64 random;
    std::vector<Step> gesture;
    size_t nextStep = 0;
    int wait = 0;
    long long target = 0;
    long long events = 0;
    long long gestures = 0;
    long long buttonPresses = 0;
    bool pointerDown = false;
    std::vector<std::string> watched;
    // "PATH=VALUE" conditions under which the monkey mostly leaves the game alone (see NewGesture).
    std::vector<std::pair<std::string, std::string>> calm;
    // "PATH=value" → frames; dots become '_' so the keys read back through dotted paths.
    std::map<std::string, long long> seen;
    std::map<std::string, long long> visits;  // "PATH=value" → times the path took that value
    std::map<std::string, std::string> last;   // PATH → its value in the last watched frame
    std::map<std::string, long long> pressed;  // button object name → presses
};
State state;

float Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(state.random); }
int Between(int a, int b) { return std::uniform_int_distribution<int>(a, b)(state.random); }
glm::vec2 AnyPoint() { return {Uniform(0.0f, 1.0f), Uniform(0.0f, 1.0f)}; }

std::string Key(std::string text) {
    std::replace(text.begin(), text.end(), '.', '_');
    return text;
}

// The centre of a random button that a press would reach now, in script fractions.
bool PickButton(glm::vec2& at) {
    std::vector<ClickTarget> targets;
    for (Component* c : Lifecycle::All()) {
        if (!dynamic_cast<IClickable*>(c) || !c->isActiveAndEnabled()) continue;
        ClickTarget t = UiAutomation::FindClickTarget(c->gameObject());
        if (t.error.empty() && t.object == c->gameObject()) targets.push_back(t);
    }
    if (targets.empty()) return false;
    const ClickTarget& t = targets[static_cast<size_t>(Between(0, static_cast<int>(targets.size()) - 1))];
    at = {t.centre.x / static_cast<float>(Screen::width), 1.0f - t.centre.y / static_cast<float>(Screen::height)};
    at = glm::clamp(at, glm::vec2(0.0f), glm::vec2(1.0f));
    ++state.pressed[Key(t.object->name)];
    ++state.buttonPresses;
    return true;
}

std::string Text(const std::optional<nlohmann::json>& value) {
    return value ? (value->is_string() ? value->get<std::string>() : value->dump()) : "missing";
}

bool Calm() {
    for (const auto& [path, value] : state.calm)
        if (Text(Automation::Read(path)) == value) return true;
    return false;
}

void NewGesture() {
    auto& g = state.gesture;
    g.clear();
    state.nextStep = 0;
    ++state.gestures;
    int kind = Between(0, 99);
    glm::vec2 at;
    // While a calm condition holds (a run steered by someone else), most gestures wait a while
    // and some press a button; a few are the usual random ones, so runs still get disturbed.
    if (Calm()) {
        const int calmKind = Between(0, 99);
        if (calmKind < 75) {
            g = {{PointerAction::Move, AnyPoint(), Between(30, 150)}};
            return;
        }
        if (calmKind < 90) kind = 0;  // a button press
    }
    if (kind < 30 && PickButton(at)) {  // press a button
        g = {{PointerAction::Down, at, Between(0, 2)}, {PointerAction::Up, at, Between(0, 6)}};
    } else if (kind < 60) {  // tap anywhere
        at = AnyPoint();
        g = {{PointerAction::Down, at, Between(0, 3)}, {PointerAction::Up, at, Between(0, 4)}};
    } else if (kind < 85) {  // drag: a straight stroke over a few frames
        const glm::vec2 from = AnyPoint(), to = AnyPoint();
        const int moves = Between(1, 12);
        g.push_back({PointerAction::Down, from, 1});
        for (int i = 1; i <= moves; ++i)
            g.push_back({PointerAction::Move, glm::mix(from, to, static_cast<float>(i) / static_cast<float>(moves)), 1});
        g.push_back({PointerAction::Up, to, Between(0, 5)});
    } else if (kind < 95) {  // hold, maybe wandering a little
        at = AnyPoint();
        g = {{PointerAction::Down, at, Between(5, 45)},
             {PointerAction::Move, glm::clamp(at + glm::vec2(Uniform(-0.05f, 0.05f), Uniform(-0.05f, 0.05f)), glm::vec2(0.0f), glm::vec2(1.0f)), 1},
             {PointerAction::Up, at, 1}};
    } else {  // let the game run a while: runs go on, ads play out, panels settle
        g = {{PointerAction::Move, AnyPoint(), Between(10, 120)}};
    }
}

void Watch() {
    for (const std::string& path : state.watched) {
        const std::string key = Key(path) + "=" + Key(Text(Automation::Read(path)));
        ++state.seen[key];
        auto [at, fresh] = state.last.try_emplace(path, key);
        if (fresh || at->second != key) ++state.visits[key];
        at->second = key;
    }
}

CommandResult Run(const Automation::Args& args, const CommandContext& ctx) {
    if (ctx.frame == 0) {
        char* end = nullptr;
        const long long n = std::strtoll(args[0].c_str(), &end, 10);
        if (end != args[0].c_str() + args[0].size() || n < 1 || n > 1'000'000'000)
            return CommandResult::Fail(fmt::format("\"{}\" is not a count from 1 to 1000000000", args[0]));
        // The counts add up over the monkey commands of one run; each draws its own seed.
        state.random.seed(Random::NextSeed());
        state.gesture.clear();
        state.nextStep = 0;
        state.wait = 0;
        state.target = state.events + n;
        state.watched.clear();
        state.calm.clear();
        bool calm = false;
        for (auto a = args.begin() + 1; a != args.end(); ++a) {
            if (*a == "calm") {
                calm = true;
                continue;
            }
            if (!calm) {
                state.watched.push_back(*a);
                continue;
            }
            const size_t eq = a->find('=');
            if (eq == std::string::npos || eq == 0) return CommandResult::Fail(fmt::format("calm: \"{}\" is not PATH=VALUE", *a));
            state.calm.emplace_back(a->substr(0, eq), a->substr(eq + 1));
        }
        if (calm && state.calm.empty()) return CommandResult::Fail("calm: expected PATH=VALUE after it");
    }
    Watch();
    if (state.wait > 0) {
        --state.wait;
        return CommandResult::Running();
    }
    if (state.nextStep >= state.gesture.size()) {
        if (state.events >= state.target) {
            if (state.pointerDown) Input::InjectPointer(PointerAction::Up, 0.5f, 0.5f);
            return CommandResult::Done();
        }
        NewGesture();
    }
    const Step& s = state.gesture[state.nextStep++];
    Input::InjectPointer(s.action, s.at.x, s.at.y);
    state.pointerDown = s.action == PointerAction::Down || (state.pointerDown && s.action == PointerAction::Move);
    ++state.events;
    state.wait = s.waitAfter;
    return CommandResult::Running();
}

}  // namespace

void Monkey::Register() {
    Automation::RegisterCommand("monkey", 1, 64, Run);
    Automation::RegisterRoot("monkey", [] {
        return nlohmann::json{{"events", state.events},
                              {"gestures", state.gestures},
                              {"buttonPresses", state.buttonPresses},
                              {"pressed", state.pressed},
                              {"seen", state.seen},
                              {"visits", state.visits}};
    });
}

}  // namespace engine
