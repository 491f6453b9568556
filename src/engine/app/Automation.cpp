#include "engine/app/Automation.h"

#include <cctype>
#include <cmath>
#include <fmt/format.h>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"

// Script driver: commands parsed up front, run one after another at the start of frames;
// waits (`frames`, `seconds`, `until`, running commands) hold the script until they end.
namespace engine {
namespace {
enum class Op { Eq, Ne, Lt, Le, Gt, Ge, Near };

struct Command {
    int line = 0;
    std::string verb;
    Automation::Args args;
    // expect / until
    std::string path;
    Op op = Op::Eq;
    std::string value;
    float timeout = 30.0f;
};

struct Registered {
    int minArgs, maxArgs;
    Automation::Handler handler;
};

struct Driver {
    std::map<std::string, Registered> commands;
    std::map<std::string, std::function<nlohmann::json()>> roots;
    std::vector<Command> script;
    std::string scriptName;
    bool active = false;
    size_t next = 0;
    // The command that holds the script, if any.
    const Command* waiting = nullptr;
    int waitFrames = 0;
    float waitSeconds = 0.0f;
    CommandContext ctx;
    std::optional<int> exitCode;
    std::string failure;
    int completedFrames = 0;
    bool started = false;  // scripts start once the game scene runs
    bool inFrame = false;  // between BeginFrame and EndFrame
    bool skipEndFrame = false;  // started inside a frame: that frame is not the script's
};
Driver& D() {
    static Driver d;
    return d;
}

std::vector<std::string> Tokenize(const std::string& line, std::string& error) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i >= line.size() || line[i] == '#') break;
        if (line[i] == '"') {
            size_t end = line.find('"', i + 1);
            if (end == std::string::npos) {
                error = "unterminated quoted text";
                return {};
            }
            out.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            size_t start = i;
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
            out.push_back(line.substr(start, i - start));
        }
    }
    return out;
}

bool ParseOp(const std::string& s, Op& op) {
    static const std::map<std::string, Op> ops{{"==", Op::Eq}, {"!=", Op::Ne}, {"<", Op::Lt}, {"<=", Op::Le},
                                               {">", Op::Gt},  {">=", Op::Ge}, {"~=", Op::Near}};
    auto it = ops.find(s);
    if (it == ops.end()) return false;
    op = it->second;
    return true;
}

bool ParseNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out);
}

bool ParseCommand(const std::vector<std::string>& tok, Command& c, std::string& error) {
    c.verb = tok[0];
    c.args.assign(tok.begin() + 1, tok.end());
    const auto& a = c.args;
    auto needs = [&](size_t lo, size_t hi) {
        if (a.size() < lo || a.size() > hi) {
            error = lo == hi ? fmt::format("{} takes {} argument{}", c.verb, lo, lo == 1 ? "" : "s")
                             : fmt::format("{} takes {} to {} arguments", c.verb, lo, hi);
            return false;
        }
        return true;
    };
    auto number = [&](size_t i, double& out) {
        if (!ParseNumber(a[i], out)) {
            error = fmt::format("{}: \"{}\" is not a number", c.verb, a[i]);
            return false;
        }
        return true;
    };
    double n = 0;
    if (c.verb == "frames") {
        if (!needs(1, 1) || !number(0, n)) return false;
        if (n < 0 || n != std::floor(n)) return (error = "frames takes a whole number >= 0", false);
        return true;
    }
    if (c.verb == "seconds") {
        if (!needs(1, 1) || !number(0, n)) return false;
        if (n < 0) return (error = "seconds takes a number >= 0", false);
        return true;
    }
    if (c.verb == "expect" || c.verb == "until") {
        size_t hi = c.verb == "until" ? 5 : 3;
        if (!needs(3, hi)) return false;
        c.path = a[0];
        if (!ParseOp(a[1], c.op)) return (error = fmt::format("{}: unknown operator \"{}\"", c.verb, a[1]), false);
        c.value = a[2];
        if (c.verb == "until" && a.size() > 3) {
            if (a.size() != 5 || a[3] != "timeout") return (error = "until: expected \"timeout S\" after the value", false);
            if (!number(4, n) || n <= 0) return (error.empty() ? error = "until: timeout must be > 0" : error, false);
            c.timeout = static_cast<float>(n);
        }
        return true;
    }
    if (c.verb == "dump") return needs(1, 1);
    if (c.verb == "screenshot") return needs(1, 1);
    if (c.verb == "down" || c.verb == "move" || c.verb == "tap") {
        if (!needs(2, 2) || !number(0, n) || !number(1, n)) return false;
        return true;
    }
    if (c.verb == "drag") {
        if (!needs(5, 5)) return false;
        for (size_t i = 0; i < 5; ++i)
            if (!number(i, n)) return false;
        return true;
    }
    if (c.verb == "up" || c.verb == "background" || c.verb == "foreground" || c.verb == "quit") return needs(0, 0);
    if (c.verb == "click" || c.verb == "key") return needs(1, 1);
    if (c.verb == "autoplay") {
        if (!needs(1, 1)) return false;
        if (a[0] != "on" && a[0] != "off") return (error = "autoplay takes on or off", false);
        return true;
    }
    if (c.verb == "ads") {
        if (!needs(1, 1)) return false;
        if (a[0] != "fill" && a[0] != "nofill" && a[0] != "error") return (error = "ads takes fill, nofill or error", false);
        return true;
    }
    auto it = D().commands.find(c.verb);
    if (it != D().commands.end()) return needs(static_cast<size_t>(it->second.minArgs), static_cast<size_t>(it->second.maxArgs));
    error = fmt::format("unknown command \"{}\"", c.verb);
    return false;
}

std::string Show(const nlohmann::json& j) { return j.is_string() ? j.get<std::string>() : j.dump(); }

// Compares a state value with a script value: numbers as numbers, true/false as flags,
// anything else as text.
bool Compare(const nlohmann::json& found, Op op, const std::string& value, std::string& why) {
    double want = 0;
    if (ParseNumber(value, want) && (found.is_number() || found.is_boolean())) {
        double have = found.is_boolean() ? (found.get<bool>() ? 1.0 : 0.0) : found.get<double>();
        switch (op) {
            case Op::Eq: return have == want;
            case Op::Ne: return have != want;
            case Op::Lt: return have < want;
            case Op::Le: return have <= want;
            case Op::Gt: return have > want;
            case Op::Ge: return have >= want;
            case Op::Near: return std::fabs(have - want) <= 1e-4;
        }
    }
    if ((value == "true" || value == "false") && found.is_boolean()) {
        bool want2 = value == "true";
        if (op == Op::Eq) return found.get<bool>() == want2;
        if (op == Op::Ne) return found.get<bool>() != want2;
        why = "only == and != compare true or false";
        return false;
    }
    std::string have = Show(found);
    switch (op) {
        case Op::Eq: return have == value;
        case Op::Ne: return have != value;
        case Op::Lt: return have < value;
        case Op::Le: return have <= value;
        case Op::Gt: return have > value;
        case Op::Ge: return have >= value;
        case Op::Near: why = "~= compares numbers"; return false;
    }
    return false;
}

nlohmann::json ReflectComponent(Component* c) {
    Reflector r;
    c->Reflect(r);
    return std::move(r.out);
}

void Fail(const Command& c, const std::string& message) {
    auto& d = D();
    d.failure = fmt::format("{}:{}: {}", d.scriptName, c.line, message);
    d.exitCode = 1;
    d.active = false;
}

// Checks an expect or until; false with `why` set when the path is missing or the value differs.
bool Check(const Command& c, std::string& why) {
    auto found = Automation::Read(c.path);
    if (!found) {
        why = fmt::format("{} not found", c.path);
        return false;
    }
    std::string cmpWhy;
    if (Compare(*found, c.op, c.value, cmpWhy)) return true;
    why = cmpWhy.empty() ? fmt::format("{} {} {}: found {}", c.path, c.args[1], c.value, Show(*found)) : cmpWhy;
    return false;
}

// Runs the command at d.next. Returns true when it finished at once.
bool RunImmediate(const Command& c) {
    auto& d = D();
    if (c.verb == "expect") {
        std::string why;
        if (!Check(c, why)) Fail(c, "expect " + why);
        return true;
    }
    if (c.verb == "dump") {
        std::ofstream f(c.args[0]);
        if (!f) {
            Fail(c, fmt::format("dump: cannot write {}", c.args[0]));
            return true;
        }
        f << Automation::Dump().dump(2) << "\n";
        return true;
    }
    if (c.verb == "frames") {
        d.waiting = &c;
        d.waitFrames = d.completedFrames + std::stoi(c.args[0]);
        return d.waitFrames <= d.completedFrames ? (d.waiting = nullptr, true) : false;
    }
    if (c.verb == "seconds") {
        d.waiting = &c;
        d.waitSeconds = std::stof(c.args[0]);
        d.ctx = {};
        return d.waitSeconds <= 0 ? (d.waiting = nullptr, true) : false;
    }
    if (c.verb == "until") {
        std::string why;
        if (Check(c, why)) return true;
        d.waiting = &c;
        d.ctx = {};
        return false;
    }
    auto it = d.commands.find(c.verb);
    if (it == d.commands.end()) {
        Fail(c, fmt::format("{}: not available yet", c.verb));
        return true;
    }
    d.ctx = CommandContext{.frame = 0, .elapsed = 0.0f, .line = c.line};
    CommandResult r = it->second.handler(c.args, d.ctx);
    if (r.kind == CommandResult::Kind::Failed) {
        Fail(c, fmt::format("{}: {}", c.verb, r.message));
        return true;
    }
    if (r.kind == CommandResult::Kind::Running) {
        d.waiting = &c;
        return false;
    }
    return true;
}

void RunUntilWait() {
    auto& d = D();
    while (d.active && !d.waiting && d.next < d.script.size()) {
        const Command& c = d.script[d.next++];
        RunImmediate(c);
    }
    if (d.active && !d.waiting && d.next >= d.script.size()) {
        d.active = false;
        d.exitCode = 0;
    }
}
}  // namespace

void Automation::Begin() {
    auto& d = D();
    d.started = true;
    d.completedFrames = 0;
    d.skipEndFrame = d.inFrame;
}

int Automation::FramesSinceStart() { return D().completedFrames; }

void Automation::RegisterCommand(const std::string& verb, int minArgs, int maxArgs, Handler handler) {
    D().commands[verb] = {minArgs, maxArgs, std::move(handler)};
}

void Automation::RegisterRoot(const std::string& name, std::function<nlohmann::json()> build) {
    D().roots[name] = std::move(build);
}

std::optional<nlohmann::json> Automation::Read(const std::string& path) {
    std::vector<std::string> parts;
    std::stringstream ss(path);
    for (std::string p; std::getline(ss, p, '.');) parts.push_back(p);
    if (parts.empty() || parts[0].empty()) return std::nullopt;
    nlohmann::json node;
    auto& d = D();
    if (auto it = d.roots.find(parts[0]); it != d.roots.end()) node = it->second();
    else if (Component* c = Lifecycle::FindByTypeName(parts[0])) node = ReflectComponent(c);
    else return std::nullopt;
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string& p = parts[i];
        if (p == "length" && (node.is_array() || node.is_object() || node.is_string())) {
            node = node.is_string() ? node.get<std::string>().size() : node.size();
            continue;
        }
        if (node.is_object() && node.contains(p)) {
            node = nlohmann::json(node[p]);
            continue;
        }
        double idx = 0;
        if (node.is_array() && ParseNumber(p, idx) && idx >= 0 && idx < static_cast<double>(node.size()) &&
            idx == std::floor(idx)) {
            node = nlohmann::json(node[static_cast<size_t>(idx)]);
            continue;
        }
        return std::nullopt;
    }
    return node;
}

nlohmann::json Automation::Dump() {
    nlohmann::json out = nlohmann::json::object();
    for (auto& [name, build] : D().roots) out[name] = build();
    for (Component* c : Lifecycle::All()) {
        if (out.contains(c->TypeName())) {
            if (!c->isActiveAndEnabled()) continue;
            // Prefer the active one when a scene holds several.
            if (Lifecycle::FindByTypeName(c->TypeName()) != c) continue;
        }
        out[c->TypeName()] = ReflectComponent(c);
    }
    return out;
}

bool Automation::LoadText(const std::string& text, const std::string& name, std::string& error) {
    auto& d = D();
    d.script.clear();
    d.scriptName = name;
    std::stringstream ss(text);
    int lineNo = 0;
    for (std::string line; std::getline(ss, line);) {
        ++lineNo;
        std::string tokErr;
        auto tok = Tokenize(line, tokErr);
        if (!tokErr.empty()) {
            error = fmt::format("{}:{}: {}", name, lineNo, tokErr);
            return false;
        }
        if (tok.empty()) continue;
        Command c;
        c.line = lineNo;
        std::string why;
        if (!ParseCommand(tok, c, why)) {
            error = fmt::format("{}:{}: {}", name, lineNo, why);
            return false;
        }
        d.script.push_back(std::move(c));
    }
    d.active = true;
    d.next = 0;
    d.waiting = nullptr;
    d.exitCode.reset();
    d.failure.clear();
    return true;
}

bool Automation::Load(const std::string& file, std::string& error) {
    std::ifstream f(file);
    if (!f) {
        error = fmt::format("{}: cannot read the script", file);
        return false;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    return LoadText(ss.str(), file, error);
}

bool Automation::Active() { return D().active; }

void Automation::BeginFrame() {
    auto& d = D();
    d.inFrame = true;
    if (!d.active || !d.started) return;
    if (d.waiting) {
        const Command& c = *d.waiting;
        if (c.verb == "frames") {
            if (d.completedFrames < d.waitFrames) return;
            d.waiting = nullptr;
        } else if (c.verb == "seconds") {
            if (d.ctx.elapsed + 1e-6f < d.waitSeconds) return;
            d.waiting = nullptr;
        } else if (c.verb == "until") {
            return;  // checked at the end of each frame
        } else {
            ++d.ctx.frame;
            CommandResult r = d.commands[c.verb].handler(c.args, d.ctx);
            if (r.kind == CommandResult::Kind::Failed) {
                Fail(c, fmt::format("{}: {}", c.verb, r.message));
                return;
            }
            if (r.kind == CommandResult::Kind::Running) return;
            d.waiting = nullptr;
        }
    }
    RunUntilWait();
}

void Automation::EndFrame() {
    auto& d = D();
    d.inFrame = false;
    if (!d.started) return;
    if (d.skipEndFrame) {
        d.skipEndFrame = false;
        return;
    }
    ++d.completedFrames;
    if (!d.active || !d.waiting) return;
    d.ctx.elapsed += Time::unscaledDeltaTime;
    const Command& c = *d.waiting;
    if (c.verb != "until") return;
    std::string why;
    if (Check(c, why)) {
        d.waiting = nullptr;
        return;
    }
    if (d.ctx.elapsed + 1e-6f >= c.timeout)
        Fail(c, fmt::format("until timed out after {} s: {}", c.timeout, why));
}

std::optional<int> Automation::ExitCode() { return D().exitCode; }
const std::string& Automation::Failure() { return D().failure; }

void Automation::Reset() {
    auto& d = D();
    d.script.clear();
    d.active = false;
    d.waiting = nullptr;
    d.exitCode.reset();
    d.failure.clear();
    d.completedFrames = 0;
    d.started = false;
    d.inFrame = false;
    d.skipEndFrame = false;
}

}  // namespace engine
