/*
 * Builds an animator controller from JSON and checks it on the way, so that a returned controller
 * has at least one state and its transitions point at existing states and parameters. Names are
 * resolved to indices into the controller's vectors, which fixes the order of the work: clips
 * before states, and parameters and states before transitions. Bad input is thrown inside and
 * comes out as a null result with a message that names the source and, where possible, the entry.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>
#include <fmt/format.h>
#include <fstream>
#include <limits>
#include <map>

namespace engine {
namespace {

// Both "color.a" and "alpha" lead to the same property, so either spelling works for a Graphic and
// for a CanvasGroup.
const std::map<std::string, AnimProperty>& PropertyNames() {
    static const std::map<std::string, AnimProperty> m{
        {"anchoredPosition.x", AnimProperty::AnchoredX}, {"anchoredPosition.y", AnimProperty::AnchoredY},
        {"localPosition.x", AnimProperty::PositionX},    {"localPosition.y", AnimProperty::PositionY},
        {"localPosition.z", AnimProperty::PositionZ},    {"localScale.x", AnimProperty::ScaleX},
        {"localScale.y", AnimProperty::ScaleY},          {"localScale.z", AnimProperty::ScaleZ},
        {"scale", AnimProperty::Scale},                  {"rotation", AnimProperty::RotationZ},
        {"color.r", AnimProperty::ColorR},               {"color.g", AnimProperty::ColorG},
        {"color.b", AnimProperty::ColorB},               {"color.a", AnimProperty::Alpha},
        {"alpha", AnimProperty::Alpha},                  {"active", AnimProperty::Active}};
    return m;
}

// Carries a finished message from any depth of the parsing up to FromJson, which catches it.
struct Bad {
    std::string message;
};

// A missing key gives the fallback, but a present key of the wrong type is an error, so a mistyped
// value is not quietly replaced by the default. An explicit null counts as present. A `j` that is
// no object has no keys and gives the fallback too.
template <class T>
T Get(const nlohmann::json& j, const char* key, T fallback, const std::string& where) {
    if (!j.contains(key)) return fallback;
    try {
        return j.at(key).get<T>();
    } catch (const nlohmann::json::exception&) {
        throw Bad{fmt::format("{}: field \"{}\" has the wrong type", where, key)};
    }
}

// Turns the key list into a curve sorted by time. Tangents written in a key are kept only for
// smooth curves; linear and step overwrite them.
AnimationCurve ParseKeys(const nlohmann::json& keys, bool linear, bool step, const std::string& where) {
    if (!keys.is_array() || keys.empty()) throw Bad{where + ": \"keys\" must be a non-empty array of [time, value]"};
    std::vector<Keyframe> k;
    for (const auto& key : keys) {
        if (!key.is_array() || key.size() < 2 || !key[0].is_number() || !key[1].is_number())
            throw Bad{where + ": a key must be [time, value] or [time, value, inTangent, outTangent]"};
        Keyframe f{key[0].get<float>(), key[1].get<float>()};
        // Tangents are taken only as a pair, so a lone third element is ignored. One that is not a
        // number makes get() throw, which FromJson also catches.
        if (key.size() >= 4) {
            f.inTangent = key[2].get<float>();
            f.outTangent = key[3].get<float>();
        }
        k.push_back(f);
    }
    // Sorting lets the file list keys in any order and puts equal times side by side, where the
    // next check finds them. Equal times would make the slopes below divide by zero.
    std::sort(k.begin(), k.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    for (size_t i = 0; i < k.size(); ++i) {
        if (i > 0 && k[i].time == k[i - 1].time) throw Bad{fmt::format("{}: two keys at time {}", where, k[i].time)};
        // Step goes before linear, which matters for an active curve written as linear: both flags
        // are then set.
        if (step) k[i].inTangent = k[i].outTangent = std::numeric_limits<float>::infinity();
        else if (linear) {
            // Each tangent is the slope to the neighbouring key. Keys (0, 0), (2, 4), (3, 4) get
            // the in and out pairs 2 and 2, 2 and 0, 0 and 0. The first and last key copy the
            // slope of their only neighbour, and a single key gets 0.
            float in = i > 0 ? (k[i].value - k[i - 1].value) / (k[i].time - k[i - 1].time) : 0.0f;
            float out = i + 1 < k.size() ? (k[i + 1].value - k[i].value) / (k[i + 1].time - k[i].time) : 0.0f;
            k[i].inTangent = i > 0 ? in : out;
            k[i].outTangent = i + 1 < k.size() ? out : in;
        }
    }
    return AnimationCurve(std::move(k));
}

}  // namespace

// Returns the first match, or -1 if there is none; callers test for that before using the index.
int AnimatorController::FindParameter(const std::string& n) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == n) return static_cast<int>(i);
    return -1;
}
int AnimatorController::FindState(const std::string& n) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return static_cast<int>(i);
    return -1;
}

// `source` begins the error messages and serves as the name if the JSON has none. On failure the
// half-built controller is dropped and `error` is set; on success `error` is left as it was.
std::shared_ptr<const AnimatorController> AnimatorController::FromJson(const nlohmann::json& j, const std::string& source,
                                                                       std::string& error) {
    auto c = std::make_shared<AnimatorController>();
    try {
        if (!j.is_object()) throw Bad{source + ": expected an object"};
        c->name = Get<std::string>(j, "name", source, source);
        for (const auto& p : j.value("parameters", nlohmann::json::array())) {
            std::string where = source + ": parameter";
            AnimParameter ap;
            ap.name = Get<std::string>(p, "name", "", where);
            std::string type = Get<std::string>(p, "type", "trigger", where);
            if (ap.name.empty()) throw Bad{where + ": \"name\" is missing"};
            if (type != "trigger" && type != "bool") throw Bad{fmt::format("{} {}: \"type\" must be trigger or bool", where, ap.name)};
            ap.isTrigger = type == "trigger";
            ap.defaultBool = Get<bool>(p, "default", false, where);
            c->parameters.push_back(ap);
        }
        std::map<std::string, int> clipIndex;
        // The const operator[] needs an existing key, so contains() has to come first.
        if (j.contains("clips") && !j["clips"].is_object()) throw Bad{source + ": \"clips\" must be an object of named clips"};
        // Kept in a named variable because items() only refers to the object it walks; a temporary
        // would be gone before the loop body ran.
        const nlohmann::json clipsJson = j.value("clips", nlohmann::json::object());
        for (const auto& [clipName, cj] : clipsJson.items()) {
            std::string where = fmt::format("{}: clip {}", source, clipName);
            AnimClip clip;
            clip.name = clipName;
            clip.loop = Get<bool>(cj, "loop", false, where);
            for (const auto& cv : cj.value("curves", nlohmann::json::array())) {
                AnimCurve curve;
                curve.path = Get<std::string>(cv, "path", "", where);
                std::string prop = Get<std::string>(cv, "property", "", where);
                auto it = PropertyNames().find(prop);
                if (it == PropertyNames().end()) throw Bad{fmt::format("{}: unknown property \"{}\"", where, prop)};
                curve.property = it->second;
                std::string interp = Get<std::string>(cv, "interpolation", "smooth", where);
                if (interp != "smooth" && interp != "linear" && interp != "step")
                    throw Bad{where + ": \"interpolation\" must be smooth, linear or step"};
                // An on/off flag has nothing between its values, so its keys are stepped whatever
                // the interpolation says.
                bool step = interp == "step" || curve.property == AnimProperty::Active;
                curve.curve = ParseKeys(cv.value("keys", nlohmann::json()), interp == "linear", step, where + " " + prop);
                // Grows the length to cover the latest key, which is the last one after sorting;
                // the events below do the same.
                clip.length = std::max(clip.length, curve.curve.Keys().back().time);
                clip.curves.push_back(std::move(curve));
            }
            for (const auto& ev : cj.value("events", nlohmann::json::array())) {
                AnimEvent e;
                e.time = Get<float>(ev, "time", 0.0f, where);
                e.function = Get<std::string>(ev, "function", "", where);
                if (e.function.empty()) throw Bad{where + ": an event needs \"function\""};
                e.floatParameter = Get<float>(ev, "float", 0.0f, where);
                e.intParameter = Get<int>(ev, "int", 0, where);
                e.stringParameter = Get<std::string>(ev, "string", "", where);
                // Playback starts at 0, so an event before that would never be sent.
                if (e.time < 0.0f) throw Bad{where + ": event time must be >= 0"};
                clip.length = std::max(clip.length, e.time);
                clip.events.push_back(e);
            }
            // A given length replaces the computed one. A shorter one cuts off the later keys and
            // events, a longer one adds a pause at the end of each lap.
            clip.length = Get<float>(cj, "length", clip.length, where);
            // Written as a negated test so that NaN, for which comparisons are false, is refused
            // as well.
            if (!(clip.length >= 0.0f)) throw Bad{where + ": \"length\" must be >= 0"};
            // FireEvents sends events in stored order, so they must be sorted by time; the stable
            // sort keeps the file's order for events at the same time.
            std::stable_sort(clip.events.begin(), clip.events.end(), [](const AnimEvent& a, const AnimEvent& b) { return a.time < b.time; });
            // The JSON library keeps object keys sorted, so the indices follow the clip names and
            // not their order in the file.
            clipIndex[clipName] = static_cast<int>(c->clips.size());
            c->clips.push_back(std::move(clip));
        }
        for (const auto& sj : j.value("states", nlohmann::json::array())) {
            std::string where = source + ": state";
            AnimState s;
            s.name = Get<std::string>(sj, "name", "", where);
            if (s.name.empty()) throw Bad{where + ": \"name\" is missing"};
            // Transitions and Play find states by name, so a second state of the same name could
            // not be reached.
            if (c->FindState(s.name) >= 0) throw Bad{fmt::format("{} {}: defined twice", where, s.name)};
            std::string clip = Get<std::string>(sj, "clip", "", where);
            if (!clip.empty()) {
                auto it = clipIndex.find(clip);
                if (it == clipIndex.end()) throw Bad{fmt::format("{} {}: unknown clip \"{}\"", where, s.name, clip)};
                s.clip = it->second;
            }
            s.speed = Get<float>(sj, "speed", 1.0f, where);
            c->states.push_back(s);
        }
        if (c->states.empty()) throw Bad{source + ": needs at least one state"};
        // The first state listed is the default if none is named.
        std::string def = Get<std::string>(j, "defaultState", c->states[0].name, source);
        c->defaultState = c->FindState(def);
        if (c->defaultState < 0) throw Bad{fmt::format("{}: defaultState \"{}\" is no state", source, def)};
        for (const auto& tj : j.value("transitions", nlohmann::json::array())) {
            std::string where = source + ": transition";
            AnimTransition t;
            std::string from = Get<std::string>(tj, "from", "", where), to = Get<std::string>(tj, "to", "", where);
            // -1 stands for any state, but FindState also returns it for an unknown name, so the
            // check below compares the text of `from` too.
            t.from = from == "any" ? -1 : c->FindState(from);
            t.to = c->FindState(to);
            where += fmt::format(" {} -> {}", from, to);
            if ((from != "any" && t.from < 0) || t.to < 0) throw Bad{where + ": unknown state"};
            t.hasExitTime = Get<bool>(tj, "hasExitTime", false, where);
            t.exitTime = Get<float>(tj, "exitTime", 1.0f, where);
            // Negative durations become 0, which Apply treats as a switch without a blend.
            t.duration = std::max(0.0f, Get<float>(tj, "duration", 0.0f, where));
            t.canTransitionToSelf = Get<bool>(tj, "canTransitionToSelf", true, where);
            for (const auto& cj : tj.value("conditions", nlohmann::json::array())) {
                AnimCondition cond;
                std::string param = Get<std::string>(cj, "parameter", "", where);
                cond.parameter = c->FindParameter(param);
                if (cond.parameter < 0) throw Bad{fmt::format("{}: unknown parameter \"{}\"", where, param)};
                const AnimParameter& p = c->parameters[static_cast<size_t>(cond.parameter)];
                // For a trigger "value" is not read: the condition can only wait for it to be set,
                // and this mode tells Tick to clear it afterwards.
                if (p.isTrigger) cond.mode = AnimCondition::Mode::Trigger;
                else cond.mode = Get<bool>(cj, "value", true, where) ? AnimCondition::Mode::If : AnimCondition::Mode::IfNot;
                t.conditions.push_back(cond);
            }
            // With neither, nothing would hold the transition back and it would fire as soon as it
            // was looked at.
            if (t.conditions.empty() && !t.hasExitTime) throw Bad{where + ": needs a condition or an exit time"};
            c->transitions.push_back(std::move(t));
        }
    } catch (const Bad& b) {
        error = b.message;
        return nullptr;
    } catch (const nlohmann::json::exception& e) {
        // Reached by library calls outside Get, such as value() on a list entry that is no object.
        error = fmt::format("{}: {}", source, e.what());
        return nullptr;
    }
    return c;
}

std::shared_ptr<const AnimatorController> AnimatorController::Load(const std::string& file, std::string& error) {
    std::ifstream f(file);
    if (!f) {
        error = file + ": cannot read";
        return nullptr;
    }
    // The last argument turns exceptions off, so bad syntax comes back as a discarded value that
    // is tested next.
    nlohmann::json j = nlohmann::json::parse(f, nullptr, false);
    if (j.is_discarded()) {
        error = file + ": not valid JSON";
        return nullptr;
    }
    return FromJson(j, file, error);
}

}  // namespace engine
