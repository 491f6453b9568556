/*
 * Runs a test script against the live frame loop and judges the program's state by it. LoadText
 * turns the text into a list of commands, and Begin lets them start. From then on BeginFrame
 * resumes the command that holds the script or runs new ones until one waits, while EndFrame
 * counts the frame, checks the standing rules and tests a pending `until`. Conditions read state
 * through StateView, which asks a registered root or reflects a component. All of it shares the
 * one Driver behind D(), and a verb the parser does not know itself must be registered before the
 * script is loaded.
 */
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
// Near is written `~=`: equal within 0.0001, for numbers only.
enum class Op { Eq, Ne, Lt, Le, Gt, Ge, Near };

// The right side of a condition: a literal (number, true/false, text) or, written `$PATH`,
// another state value, optionally moved by `+ N` / `- N`.
struct Operand {
    std::string text;  // the literal, or the referenced path
    bool isPath = false;
    // Signed: `$best - 2` stores -2. Stays 0 when nothing follows the path.
    double offset = 0.0;
    std::string source;  // as written, for messages
};

// PATH OP VALUE, as read by expect, until and always.
struct Condition {
    // Not empty and never starting with `$`; ParseCondition refuses both.
    std::string path;
    Op op = Op::Eq;
    std::string opText;
    Operand value;
    std::string source;  // as written, for messages
};

// One parsed script line. Which of the later fields count depends on the verb. The driver keeps
// pointers to these inside Driver::script, so that vector must not change while a command waits or
// a rule is set.
struct Command {
    int line = 0;
    std::string verb;
    Automation::Args args;
    // Runs parallel to `args`, the verb's own entry left out. It tells the literal text "$x" from
    // a reference to the path x.
    std::vector<bool> quoted;  // per argument: written in double quotes
    // expect / until / always
    Condition cond;
    // Empty means the rule applies at every check.
    std::optional<Condition> guard;  // always ... when GUARD
    bool watchOff = false;           // always off
    // Unscaled seconds an `until` waits before it fails, when the script names no timeout.
    float timeout = 30.0f;
    long long frames = 0;  // frames N
    float seconds = 0.0f;  // seconds S
};

// The longest wait a script may ask for: far beyond any real script, and small enough that
// frame counts and times stay exact.
constexpr long long kMaxFrames = 100'000'000;
constexpr long long kMaxSeconds = 1'000'000;

// A rule held on every frame from its `always` line until `always off`.
struct Watch {
    // Points into Driver::script, so it lives no longer than that vector's elements.
    const Command* command;
};

// Both argument bounds are inclusive and do not count the verb.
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
    // Already past the command being run: RunUntilWait advances it first.
    size_t next = 0;
    // The command that holds the script, if any.
    const Command* waiting = nullptr;
    // An absolute value of completedFrames to wait for, not the number of frames left.
    long long waitFrames = 0;
    float waitSeconds = 0.0f;
    // Handed to the handler of a running command; its `elapsed` also times `seconds` and `until`,
    // so it is reset whenever one of these starts.
    CommandContext ctx;
    // Empty until the script passes (0) or fails (1).
    std::optional<int> exitCode;
    std::string failure;
    std::vector<Watch> watches;
    int completedFrames = 0;
    bool started = false;  // scripts start once the game scene runs
    bool inFrame = false;  // between BeginFrame and EndFrame
    bool skipEndFrame = false;  // started inside a frame: that frame is not the script's
};
// Built on the first call, so registrations find it ready even when they are made before main.
Driver& D() {
    static Driver d;
    return d;
}

// Splits a line at white space. Quotes count only where a token starts and have no escapes: `say
// "a b" c"d` gives say, a b, c"d. An empty pair of quotes gives an empty argument. On failure
// `error` is set and the result is empty, which a blank line returns too, so callers must look at
// `error` first.
std::vector<std::string> Tokenize(const std::string& line, std::vector<bool>& quoted, std::string& error) {
    std::vector<std::string> out;
    quoted.clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        // A `#` starts a comment only where a token would begin; inside one, as in `a#b`, it is
        // plain text.
        if (i >= line.size() || line[i] == '#') break;
        if (line[i] == '"') {
            size_t end = line.find('"', i + 1);
            if (end == std::string::npos) {
                error = "unterminated quoted text";
                return {};
            }
            out.push_back(line.substr(i + 1, end - i - 1));
            quoted.push_back(true);
            i = end + 1;
        } else {
            size_t start = i;
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
            out.push_back(line.substr(start, i - start));
            quoted.push_back(false);
        }
    }
    return out;
}

bool ParseOp(const std::string& s, Op& op) {
    static const std::map<std::string, Op> ops{{"==", Op::Eq}, {"!=", Op::Ne}, {"<", Op::Lt}, {"<=", Op::Le},
                                               {">", Op::Gt},  {">=", Op::Ge}, {"~=", Op::Near}};
    auto it = ops.find(s);
    // An unknown operator leaves `op` as it was.
    if (it == ops.end()) return false;
    op = it->second;
    return true;
}

// Accepts a finite number that fills the whole text: `1e3` passes, while `5s`, `inf` and `1e999`
// do not. `out` may be overwritten even when the result is false.
bool ParseNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out);
}

// Reads PATH OP VALUE from the command's arguments at `i`, where VALUE is a literal or
// `$PATH` with an optional `+ N` / `- N`; leaves `i` after the condition.
bool ParseCondition(const Command& c, size_t& i, Condition& out, std::string& error) {
    const auto& a = c.args;
    // Makes sure the three reads below stay inside the arguments; a guard after `when` starts at a
    // later `i` and needs the same check.
    if (a.size() < i + 3) return (error = fmt::format("{}: expected PATH OP VALUE", c.verb), false);
    const size_t first = i;
    out.path = a[i];
    if (out.path.empty() || out.path[0] == '$')
        return (error = fmt::format("{}: \"{}\" is not a state path", c.verb, out.path), false);
    if (!ParseOp(a[i + 1], out.op)) return (error = fmt::format("{}: unknown operator \"{}\"", c.verb, a[i + 1]), false);
    out.opText = a[i + 1];
    Operand& v = out.value;
    const std::string& value = a[i + 2];
    v.source = c.quoted[i + 2] ? "\"" + value + "\"" : value;
    i += 3;
    // `i` has moved on, so `i - 1` is the value itself. Quoted text is taken as a literal even
    // when it starts with `$`.
    if (!c.quoted[i - 1] && value.size() > 1 && value[0] == '$') {
        v.isPath = true;
        v.text = value.substr(1);
        // The sign must stand alone: `$a + 2` is an offset, while in `$a +2` the `+2` is left over
        // and the caller refuses it.
        if (i < a.size() && !c.quoted[i] && (a[i] == "+" || a[i] == "-")) {
            if (i + 1 >= a.size() || !ParseNumber(a[i + 1], v.offset))
                return (error = fmt::format("{}: \"{}\" takes a number after it", c.verb, a[i]), false);
            // The number may carry its own sign, so `$a - -3` adds 3.
            if (a[i] == "-") v.offset = -v.offset;
            v.source += " " + a[i] + " " + a[i + 1];
            i += 2;
        }
    } else {
        if (value == "$" && !c.quoted[i - 1]) return (error = fmt::format("{}: \"$\" takes a state path", c.verb), false);
        v.text = value;
    }
    out.source = a[first] + " " + out.opText + " " + v.source;
    return true;
}

// Checks as much as can be known before the run, so a typing error late in a script shows at load
// and not after minutes of play. `tok` must hold at least the verb. Verbs with fixed rules come
// first and need no registered handler at this point; RunImmediate looks for that when the
// command's turn comes.
bool ParseCommand(const std::vector<std::string>& tok, const std::vector<bool>& quoted, Command& c, std::string& error) {
    c.verb = tok[0];
    c.args.assign(tok.begin() + 1, tok.end());
    // Drops the verb's flag so that quoted[i] belongs to args[i].
    c.quoted.assign(quoted.begin() + 1, quoted.end());
    const auto& a = c.args;
    auto needs = [&](size_t lo, size_t hi) {
        if (a.size() < lo || a.size() > hi) {
            error = lo == hi ? fmt::format("{} takes {} argument{}", c.verb, lo, lo == 1 ? "" : "s")
                             : fmt::format("{} takes {} to {} arguments", c.verb, lo, hi);
            return false;
        }
        return true;
    };
    // Reads a[i] without a bounds check, so the argument count has to be checked first.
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
        // Refuses 2.5 and negative values, and the upper limit keeps the cast below within range.
        if (n < 0 || n != std::floor(n) || n > static_cast<double>(kMaxFrames))
            return (error = fmt::format("frames takes a whole number from 0 to {}, not {}", kMaxFrames, a[0]), false);
        c.frames = static_cast<long long>(n);
        return true;
    }
    if (c.verb == "seconds") {
        if (!needs(1, 1) || !number(0, n)) return false;
        if (n < 0 || n > static_cast<double>(kMaxSeconds))
            return (error = fmt::format("seconds takes a number from 0 to {}, not {}", kMaxSeconds, a[0]), false);
        c.seconds = static_cast<float>(n);
        return true;
    }
    // Must come before the condition is parsed, since that needs three arguments and would refuse
    // `off`.
    if (c.verb == "always" && a.size() == 1 && a[0] == "off") {
        c.watchOff = true;
        return true;
    }
    if (c.verb == "expect" || c.verb == "until" || c.verb == "always") {
        size_t i = 0;
        if (!ParseCondition(c, i, c.cond, error)) return false;
        // `i` now stands after the condition, offset included; anything left must be a timeout or
        // a guard.
        if (i == a.size()) return true;
        if (c.verb == "until") {
            if (a.size() != i + 2 || a[i] != "timeout") return (error = "until: expected \"timeout S\" after the value", false);
            if (!number(i + 1, n)) return false;
            if (n <= 0 || n > static_cast<double>(kMaxSeconds))
                return (error = fmt::format("until: timeout must be above 0 and at most {}, not {}", kMaxSeconds, a[i + 1]), false);
            c.timeout = static_cast<float>(n);
            return true;
        }
        // The guard is a full condition of its own, as in `always hp > 0 when mode == play`.
        if (c.verb == "always" && a[i] == "when") {
            ++i;
            Condition guard;
            if (!ParseCondition(c, i, guard, error)) return false;
            if (i != a.size()) return (error = fmt::format("always: unexpected \"{}\" after the condition", a[i]), false);
            c.guard = std::move(guard);
            return true;
        }
        return (error = fmt::format("{}: unexpected \"{}\" after the value", c.verb, a[i]), false);
    }
    if (c.verb == "dump") return needs(1, 1);
    if (c.verb == "screenshot") return needs(1, 1);
    if (c.verb == "down" || c.verb == "move" || c.verb == "tap") {
        // Tests only that both are numbers. Whether the point lies on the screen is checked by the
        // handler, when the command runs.
        if (!needs(2, 2) || !number(0, n) || !number(1, n)) return false;
        return true;
    }
    if (c.verb == "drag") {
        if (!needs(5, 5)) return false;
        for (size_t i = 0; i < 5; ++i)
            if (!number(i, n)) return false;
        // `n` still holds the last number the loop read, which is the duration. A negative one is
        // refused by the handler.
        if (n > static_cast<double>(kMaxSeconds))
            return (error = fmt::format("drag: the duration must be at most {} s, not {}", kMaxSeconds, a[4]), false);
        return true;
    }
    if (c.verb == "up" || c.verb == "background" || c.verb == "foreground" || c.verb == "quit") return needs(0, 0);
    if (c.verb == "click") return needs(1, 1);
    if (c.verb == "key") {
        if (!needs(1, 2)) return false;
        if (a.size() > 1 && a[1] != "down" && a[1] != "up") return (error = "key takes a key name, then down or up to hold", false);
        return true;
    }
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
    // For registered verbs only the argument count is checked here; what the arguments mean is
    // left to the handler, which can fail the command.
    auto it = D().commands.find(c.verb);
    if (it != D().commands.end()) return needs(static_cast<size_t>(it->second.minArgs), static_cast<size_t>(it->second.maxArgs));
    error = fmt::format("unknown command \"{}\"", c.verb);
    return false;
}

// State text is not always valid UTF-8 (a song title from a file's tags): invalid bytes are
// written as U+FFFD instead of throwing.
std::string Show(const nlohmann::json& j) {
    // A string is returned bare, without JSON quotes, so it can be compared with the script's
    // text; other values appear as compact JSON, such as 1.5 or true.
    return j.is_string() ? j.get<std::string>() : j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A condition's right side, resolved at one moment.
struct Want {
    std::optional<double> number;
    std::optional<bool> flag;
    std::string text;
};

// Compares a state value with the wanted one: numbers as numbers, true/false as flags,
// anything else as text.
bool Compare(const nlohmann::json& found, Op op, const Want& want, std::string& why) {
    // Comes before the flag test: a boolean counts as 1 or 0 against a number, so `x == 1` holds
    // for true. A state string holding digits is not a number and goes on to the text comparison.
    if (want.number && (found.is_number() || found.is_boolean())) {
        const double w = *want.number;
        double have = found.is_boolean() ? (found.get<bool>() ? 1.0 : 0.0) : found.get<double>();
        switch (op) {
            // Exact comparison: the float 0.1f widened to double is not equal to 0.1, which is
            // what `~=` is for.
            case Op::Eq: return have == w;
            case Op::Ne: return have != w;
            case Op::Lt: return have < w;
            case Op::Le: return have <= w;
            case Op::Gt: return have > w;
            case Op::Ge: return have >= w;
            case Op::Near: return std::fabs(have - w) <= 1e-4;
        }
    }
    // Reached when the script wrote true or false, or referred to a boolean.
    if (want.flag && found.is_boolean()) {
        if (op == Op::Eq) return found.get<bool>() == *want.flag;
        if (op == Op::Ne) return found.get<bool>() != *want.flag;
        why = "only == and != compare true or false";
        return false;
    }
    // Text is ordered character by character, so "10" is less than "9".
    std::string have = Show(found);
    switch (op) {
        case Op::Eq: return have == want.text;
        case Op::Ne: return have != want.text;
        case Op::Lt: return have < want.text;
        case Op::Le: return have <= want.text;
        case Op::Gt: return have > want.text;
        case Op::Ge: return have >= want.text;
        case Op::Near: why = "~= compares numbers"; return false;
    }
    return false;
}

nlohmann::json ReflectComponent(Component* c) {
    Reflector r;
    c->Reflect(r);
    // `out` is a member of the local, which a plain return would copy.
    return std::move(r.out);
}

// Ends the run but does not throw, so callers must return by themselves. Clearing `active` stops
// RunUntilWait and keeps it from replacing exit code 1 with 0.
void Fail(const Command& c, const std::string& message) {
    auto& d = D();
    d.failure = fmt::format("{}:{}: {}", d.scriptName, c.line, message);
    d.exitCode = 1;
    d.active = false;
}

// One moment of the state tree: each root is built at most once, however many paths of it
// the moment's checks read.
class StateView {
public:
    // Splits at the first dot: `objects.chunks` builds the root `objects` and walks to `chunks`. A
    // root that was not found is remembered as well and not looked up again in this view.
    std::optional<nlohmann::json> Read(const std::string& path) {
        const size_t dot = path.find('.');
        const std::string root = path.substr(0, dot);
        auto it = roots_.find(root);
        if (it == roots_.end()) it = roots_.emplace(root, BuildRoot(root)).first;
        if (!it->second) return std::nullopt;
        return Walk(*it->second, dot == std::string::npos ? std::string() : path.substr(dot + 1));
    }

    static std::optional<nlohmann::json> BuildRoot(const std::string& name) {
        if (name.empty()) return std::nullopt;
        auto& d = D();
        // A registered root wins over a component type of the same name.
        if (auto it = d.roots.find(name); it != d.roots.end()) return it->second();
        if (Component* c = Lifecycle::FindByTypeName(name)) return ReflectComponent(c);
        return std::nullopt;
    }

    // Follows the dotted rest of a path from a root's value.
    static std::optional<nlohmann::json> Walk(const nlohmann::json& from, const std::string& rest) {
        if (rest.empty()) return from;
        const nlohmann::json* node = &from;
        // Holds the computed length, because `node` needs something to point to until the copy is
        // returned.
        nlohmann::json length;
        std::stringstream ss(rest);
        for (std::string p; std::getline(ss, p, '.');) {
            // On an object `length` is its number of entries, even if it has a key of that name.
            // For a string it counts bytes, not characters.
            if (p == "length" && (node->is_array() || node->is_object() || node->is_string())) {
                length = node->is_string() ? node->get<std::string>().size() : node->size();
                node = &length;
                continue;
            }
            if (node->is_object() && node->contains(p)) {
                node = &(*node)[p];
                continue;
            }
            // A whole number below the size picks an array element, counted from 0: `items.2` is
            // the third. The range is tested before the cast to size_t.
            double idx = 0;
            if (node->is_array() && ParseNumber(p, idx) && idx >= 0 && idx < static_cast<double>(node->size()) &&
                idx == std::floor(idx)) {
                node = &(*node)[static_cast<size_t>(idx)];
                continue;
            }
            return std::nullopt;
        }
        // getline yields no empty last piece, so without this `a.b.` would read the same as `a.b`.
        if (rest.back() == '.') return std::nullopt;
        return *node;
    }

private:
    // Lives as long as the view. A later moment needs a new StateView, or it would see old values.
    std::map<std::string, std::optional<nlohmann::json>> roots_;
};

// Missing means the condition could not be evaluated. Hold needs it apart from Differs, because a
// guard that is merely false lifts the rule while an unreadable one fails the run.
enum class Verdict { Holds, Differs, Missing };

// Checks a condition in a view; `why` says what was found when it does not hold.
Verdict Judge(const Condition& c, StateView& view, std::string& why) {
    auto found = view.Read(c.path);
    if (!found) {
        why = fmt::format("{} not found", c.path);
        return Verdict::Missing;
    }
    Want want;
    std::string against;
    if (c.value.isPath) {
        auto other = view.Read(c.value.text);
        if (!other) {
            why = fmt::format("{} not found", c.value.text);
            return Verdict::Missing;
        }
        if (other->is_number()) {
            // For `score >= $best - 2` with best at 10, the wanted number is 8.
            want.number = other->get<double>() + c.value.offset;
            // The text is filled in too, for the case that the found value is a string.
            want.text = fmt::format("{}", *want.number);
        } else if (c.value.offset != 0.0) {
            why = fmt::format("{} is {}, not a number", c.value.text, Show(*other));
            return Verdict::Missing;
        } else {
            if (other->is_boolean()) want.flag = other->get<bool>();
            want.text = Show(*other);
        }
        against = fmt::format(" against {}", want.text);
    } else {
        double n = 0;
        // A literal can fill several forms at once: 5 sets both number and text, and Compare
        // chooses by the type it found. Quotes do not change this.
        if (ParseNumber(c.value.text, n)) want.number = n;
        if (c.value.text == "true" || c.value.text == "false") want.flag = c.value.text == "true";
        want.text = c.value.text;
    }
    std::string cmpWhy;
    if (Compare(*found, c.op, want, cmpWhy)) return Verdict::Holds;
    // A mismatch reads like `score >= $best: found 3 against 10`; a reason given by Compare, such
    // as an unsuitable operator, takes its place.
    why = cmpWhy.empty() ? fmt::format("{}: found {}{}", c.source, Show(*found), against) : cmpWhy;
    return Verdict::Differs;
}

// A missing path counts as not holding, so `until` can wait for an object that does not exist yet,
// while `expect` fails on it.
bool Check(const Condition& c, std::string& why) {
    StateView view;
    return Judge(c, view, why) == Verdict::Holds;
}

// Checks one `always` rule now; a broken rule ends the run, naming the frame and the value.
bool Hold(const Command& c, StateView& view) {
    const int frame = D().completedFrames;
    std::string why;
    if (c.guard) {
        // A guard that does not hold lifts the rule for this moment; one that cannot be read
        // is a broken script.
        const Verdict g = Judge(*c.guard, view, why);
        if (g == Verdict::Differs) return true;
        if (g == Verdict::Missing) {
            Fail(c, fmt::format("always at frame {}: when {}", frame, why));
            return false;
        }
    }
    if (Judge(c.cond, view, why) == Verdict::Holds) return true;
    Fail(c, fmt::format("always at frame {}: {}", frame, why));
    return false;
}

// Holds every rule at the end of a frame; all of them read one view of the state.
void CheckWatches() {
    auto& d = D();
    // Spares the frame any work on the state while no rule is set.
    if (d.watches.empty()) return;
    StateView view;
    // Stops at the first broken rule, so the failure names the one that was set earliest.
    for (const Watch& w : d.watches)
        if (!Hold(*w.command, view)) return;
}

// Runs the command at d.next. Returns true when it finished at once.
bool RunImmediate(const Command& c) {
    // RunUntilWait goes by `waiting` and `active`, not by the return value: a command that holds
    // the script must set `waiting`, and a failed one also returns true.
    auto& d = D();
    if (c.verb == "expect") {
        std::string why;
        if (!Check(c.cond, why)) Fail(c, "expect " + why);
        return true;
    }
    if (c.verb == "always") {
        if (c.watchOff) {
            // Lifts all rules at once; there is no way to lift a single one.
            d.watches.clear();
            return true;
        }
        // A rule holds from the moment it is set: it is checked at once, then after every frame.
        StateView view;
        if (Hold(c, view)) d.watches.push_back({&c});
        return true;
    }
    if (c.verb == "dump") {
        std::ofstream f(c.args[0]);
        if (!f) {
            Fail(c, fmt::format("dump: cannot write {}", c.args[0]));
            return true;
        }
        f << Automation::Dump().dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
        // Flushing here brings out a write error, such as a full disk, while the command can still
        // fail.
        if (!f.flush()) Fail(c, fmt::format("dump: cannot write {}", c.args[0]));
        return true;
    }
    if (c.verb == "frames") {
        d.waiting = &c;
        // With 10 frames completed, `frames 3` waits for 13, so the next command runs three frames
        // later. `frames 0` goes on at once.
        d.waitFrames = d.completedFrames + c.frames;
        return d.waitFrames <= d.completedFrames ? (d.waiting = nullptr, true) : false;
    }
    if (c.verb == "seconds") {
        d.waiting = &c;
        d.waitSeconds = c.seconds;
        // The time must start from zero. The current frame counts as well, since its EndFrame adds
        // to `elapsed`.
        d.ctx = {};
        return d.waitSeconds <= 0 ? (d.waiting = nullptr, true) : false;
    }
    if (c.verb == "until") {
        std::string why;
        // A condition that holds already costs no frame.
        if (Check(c.cond, why)) return true;
        d.waiting = &c;
        d.ctx = {};
        return false;
    }
    auto it = d.commands.find(c.verb);
    // Reached for a verb the parser accepts by itself but for which nobody has registered a
    // handler.
    if (it == d.commands.end()) {
        Fail(c, fmt::format("{}: not available yet", c.verb));
        return true;
    }
    // The first call sees frame 0 and no elapsed time. A handler that answers Running is called
    // again from BeginFrame with a growing `frame`.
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

// Runs as many commands as it can within one frame and stops at a wait, a failure or the end of
// the script.
void RunUntilWait() {
    auto& d = D();
    while (d.active && !d.waiting && d.next < d.script.size()) {
        // `next` moves on before the command runs, so when a wait ends the script continues with
        // the following command.
        const Command& c = d.script[d.next++];
        RunImmediate(c);
    }
    // Passing the last command ends the run with 0. EndFrame then skips the rules, so they were
    // last checked at the end of the frame before.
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
    // When called in the middle of a frame, that frame's EndFrame is not counted: the first
    // command runs at the next BeginFrame, with the count still at 0.
    d.skipEndFrame = d.inFrame;
}

// Counts whole frames, so it is 0 during the first one, and it goes on counting after the script
// has ended.
int Automation::FramesSinceStart() { return D().completedFrames; }

// Registering a verb again replaces its handler and bounds. The verbs RunImmediate treats itself,
// such as `frames` or `expect`, never reach a handler registered here.
void Automation::RegisterCommand(const std::string& verb, int minArgs, int maxArgs, Handler handler) {
    D().commands[verb] = {minArgs, maxArgs, std::move(handler)};
}

// `build` runs again for each new view or dump, so it should return the state of that moment.
void Automation::RegisterRoot(const std::string& name, std::function<nlohmann::json()> build) {
    D().roots[name] = std::move(build);
}

std::optional<nlohmann::json> Automation::Read(const std::string& path) { return StateView().Read(path); }

nlohmann::json Automation::Dump() {
    nlohmann::json out = nlohmann::json::object();
    for (auto& [name, build] : D().roots) out[name] = build();
    for (Component* c : Lifecycle::All()) {
        // The first component of a type goes in even when inactive; a later one replaces it only
        // if it is active and the one a path lookup would find. The dump thus still shows a type
        // that has no active instance.
        if (out.contains(c->TypeName())) {
            if (!c->isActiveAndEnabled()) continue;
            // Prefer the active one when a scene holds several.
            if (Lifecycle::FindByTypeName(c->TypeName()) != c) continue;
        }
        out[c->TypeName()] = ReflectComponent(c);
    }
    return out;
}

// Parses the whole text before any command can run and stops at the first error. It does not touch
// `started`: a script loaded before Begin stays idle until then, one loaded later runs from the
// next BeginFrame.
bool Automation::LoadText(const std::string& text, const std::string& name, std::string& error) {
    auto& d = D();
    d.script.clear();
    d.scriptName = name;
    std::stringstream ss(text);
    int lineNo = 0;
    for (std::string line; std::getline(ss, line);) {
        // Blank and comment lines are counted too, so messages match the line shown in an editor.
        ++lineNo;
        std::string tokErr;
        std::vector<bool> quoted;
        auto tok = Tokenize(line, quoted, tokErr);
        if (!tokErr.empty()) {
            error = fmt::format("{}:{}: {}", name, lineNo, tokErr);
            return false;
        }
        if (tok.empty()) continue;
        Command c;
        c.line = lineNo;
        std::string why;
        if (!ParseCommand(tok, quoted, c, why)) {
            error = fmt::format("{}:{}: {}", name, lineNo, why);
            return false;
        }
        // Growing the vector may move its commands, so pointers into it are taken only when they
        // run.
        d.script.push_back(std::move(c));
    }
    d.active = true;
    d.next = 0;
    d.waiting = nullptr;
    d.watches.clear();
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
    // The path doubles as the script's name, which gives messages their FILE:LINE start.
    return LoadText(ss.str(), file, error);
}

// True from a successful load until the script passes or fails, so also before Begin.
bool Automation::Active() { return D().active; }

void Automation::BeginFrame() {
    auto& d = D();
    // Set ahead of the early return, because Begin may be called within this frame and has to know
    // that.
    d.inFrame = true;
    if (!d.active || !d.started) return;
    if (d.waiting) {
        const Command& c = *d.waiting;
        if (c.verb == "frames") {
            if (d.completedFrames < d.waitFrames) return;
            d.waiting = nullptr;
        } else if (c.verb == "seconds") {
            // The small slack keeps rounding in the summed frame times from costing an extra
            // frame.
            if (d.ctx.elapsed + 1e-6f < d.waitSeconds) return;
            d.waiting = nullptr;
        } else if (c.verb == "until") {
            return;  // checked at the end of each frame
        } else {
            // The second call sees frame 1; `elapsed` was already advanced by EndFrame.
            ++d.ctx.frame;
            CommandResult r = d.commands[c.verb].handler(c.args, d.ctx);
            if (r.kind == CommandResult::Kind::Failed) {
                Fail(c, fmt::format("{}: {}", c.verb, r.message));
                return;
            }
            if (r.kind == CommandResult::Kind::Running) return;
            // Falls through to RunUntilWait, so the next command starts in the same frame.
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
    // Counted before the checks, so a broken rule names the frame that just ended: 1 for the
    // first.
    ++d.completedFrames;
    // Rules come before `until`: a frame that breaks a rule fails the run even if it also meets
    // the awaited condition.
    if (d.active) CheckWatches();
    // `active` is tested again because a broken rule may just have ended the run.
    if (!d.active || !d.waiting) return;
    // With frames of 0.25 s, a `seconds 1` started in frame 1 reaches 1.0 at the end of frame 4,
    // and the script goes on as frame 5 begins.
    d.ctx.elapsed += Time::hostDeltaTime;  // scripts wait out seconds in the background too
    const Command& c = *d.waiting;
    if (c.verb != "until") return;
    std::string why;
    // Tested before the timeout, so a condition met in the very last frame still passes. The
    // following command waits for the next BeginFrame.
    if (Check(c.cond, why)) {
        d.waiting = nullptr;
        return;
    }
    if (d.ctx.elapsed + 1e-6f >= c.timeout)
        Fail(c, fmt::format("until timed out after {} s: {}", c.timeout, why));
}

// Empty while the script is loaded but not finished, so a caller can poll it to learn when the run
// is over.
std::optional<int> Automation::ExitCode() { return D().exitCode; }
// Empty unless the script failed; the text then starts with the script's name and line.
const std::string& Automation::Failure() { return D().failure; }

// Keeps the registered commands and roots, so another script can be loaded without registering
// them again. Begin has to be called anew, since `started` is cleared.
void Automation::Reset() {
    auto& d = D();
    d.script.clear();
    d.watches.clear();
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
