/*
 * Drives clip playback: a tick takes at most one transition, advances the state's time, writes the
 * sampled curve values to the animated objects and then fires the clip events that the step
 * passed. Enter fills the per-curve targets and blend start values that Apply reads, so it has to
 * run first. Bind records the starting values before the first state is entered, and OnEnable
 * writes them back. Events go out after the pose is written and may run code that changes the
 * state or the object, so FireEvents stops as soon as that happens.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimationEvents.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

// Parts the object lacks read as neutral values: a colour channel without a Graphic gives 1, so
// recording or blending needs no special case.
float ReadProperty(GameObject& go, AnimProperty p) {
    Transform* t = go.transform();
    auto* rt = dynamic_cast<RectTransform*>(t);
    Graphic* g = go.GetComponent<Graphic>();
    switch (p) {
        // Without a RectTransform the anchored axes fall back to the local position, here and in
        // WriteProperty alike.
        case AnimProperty::AnchoredX: return rt ? rt->anchoredPosition().x : t->localPosition().x;
        case AnimProperty::AnchoredY: return rt ? rt->anchoredPosition().y : t->localPosition().y;
        case AnimProperty::PositionX: return t->localPosition().x;
        case AnimProperty::PositionY: return t->localPosition().y;
        case AnimProperty::PositionZ: return t->localPosition().z;
        // The uniform scale is read from x alone; WriteProperty sets x and y to one number and
        // keeps z.
        case AnimProperty::ScaleX:
        case AnimProperty::Scale: return t->localScale().x;
        case AnimProperty::ScaleY: return t->localScale().y;
        case AnimProperty::ScaleZ: return t->localScale().z;
        case AnimProperty::RotationZ: return t->localEulerAngles().z;
        case AnimProperty::ColorR: return g ? g->color.r : 1.0f;
        case AnimProperty::ColorG: return g ? g->color.g : 1.0f;
        case AnimProperty::ColorB: return g ? g->color.b : 1.0f;
        // A Graphic goes before a CanvasGroup, the same order as in WriteProperty, so that a
        // recorded alpha returns to where it was read.
        case AnimProperty::Alpha:
            if (g) return g->color.a;
            if (const CanvasGroup* group = go.GetComponent<CanvasGroup>()) return group->alpha;
            return 1.0f;
        case AnimProperty::Active: return go.activeSelf() ? 1.0f : 0.0f;
    }
    return 0.0f;
}

// Changes one axis or channel and writes the others back as just read, so that separate curves for
// x and y of one object add up instead of undoing each other.
void WriteProperty(GameObject& go, AnimProperty p, float v) {
    Transform* t = go.transform();
    auto* rt = dynamic_cast<RectTransform*>(t);
    glm::vec3 lp = t->localPosition(), ls = t->localScale();
    Graphic* g = go.GetComponent<Graphic>();
    switch (p) {
        case AnimProperty::AnchoredX:
            if (rt) rt->SetAnchoredPosition({v, rt->anchoredPosition().y});
            else t->SetLocalPosition({v, lp.y, lp.z});
            break;
        case AnimProperty::AnchoredY:
            if (rt) rt->SetAnchoredPosition({rt->anchoredPosition().x, v});
            else t->SetLocalPosition({lp.x, v, lp.z});
            break;
        case AnimProperty::PositionX: t->SetLocalPosition({v, lp.y, lp.z}); break;
        case AnimProperty::PositionY: t->SetLocalPosition({lp.x, v, lp.z}); break;
        case AnimProperty::PositionZ: t->SetLocalPosition({lp.x, lp.y, v}); break;
        case AnimProperty::ScaleX: t->SetLocalScale({v, ls.y, ls.z}); break;
        case AnimProperty::ScaleY: t->SetLocalScale({ls.x, v, ls.z}); break;
        case AnimProperty::ScaleZ: t->SetLocalScale({ls.x, ls.y, v}); break;
        case AnimProperty::Scale: t->SetLocalScale({v, v, ls.z}); break;
        case AnimProperty::RotationZ: {
            glm::vec3 e = t->localEulerAngles();
            t->SetLocalEulerAngles({e.x, e.y, v});
            break;
        }
        case AnimProperty::ColorR: if (g) g->color.r = v; break;
        case AnimProperty::ColorG: if (g) g->color.g = v; break;
        case AnimProperty::ColorB: if (g) g->color.b = v; break;
        case AnimProperty::Alpha:
            if (g) g->color.a = v;
            else if (CanvasGroup* group = go.GetComponent<CanvasGroup>()) group->alpha = v;
            break;
        case AnimProperty::Active:
            // Curve values are floats, so 0.5 and above means on. SetActive is called only on a
            // change, not on every frame the curve is sampled.
            if ((v >= 0.5f) != go.activeSelf()) go.SetActive(v >= 0.5f);
            break;
    }
}

// currentStateName returns a reference, so the empty name needs storage that outlives the call.
const std::string& NoState() {
    static const std::string none;
    return none;
}

}  // namespace

// Gives -1 without a controller or for an unknown name and logs it, so a misspelt name in a setter
// changes nothing but leaves a trace.
int Animator::Param(const std::string& name) const {
    int i = controller ? controller->FindParameter(name) : -1;
    if (i < 0) Log::Info("{}: animator has no parameter \"{}\"", gameObject() ? gameObject()->name : "?", name);
    return i;
}

void Animator::SetTrigger(const std::string& name) {
    if (int i = Param(name); i >= 0) {
        // Game code may set a parameter before the first tick has sized the array. Filling in the
        // defaults first keeps Tick's own size check from wiping the value set here.
        if (values.size() != controller->parameters.size()) ResetParameters();
        values[static_cast<size_t>(i)] = 1;
    }
}
void Animator::ResetTrigger(const std::string& name) {
    if (int i = Param(name); i >= 0 && static_cast<size_t>(i) < values.size()) values[static_cast<size_t>(i)] = 0;
}
void Animator::SetBool(const std::string& name, bool value) {
    if (int i = Param(name); i >= 0) {
        if (values.size() != controller->parameters.size()) ResetParameters();
        values[static_cast<size_t>(i)] = value ? 1 : 0;
    }
}
// Looks the name up without logging, unlike the setters, and answers false for an unknown
// parameter.
bool Animator::GetBool(const std::string& name) const {
    int i = controller ? controller->FindParameter(name) : -1;
    return i >= 0 && static_cast<size_t>(i) < values.size() && values[static_cast<size_t>(i)] != 0;
}
bool Animator::IsTriggerSet(const std::string& name) const { return GetBool(name); }

const std::string& Animator::currentStateName() const {
    if (!controller || state < 0) return NoState();
    return controller->states[static_cast<size_t>(state)].name;
}

// Counts in clip lengths and goes on past 1: time 3 in a clip of 2 seconds gives 1.5. A state with
// no clip or a clip of length 0 gives 1, so an exit time of 1 or less passes at once.
float Animator::normalizedTime() const {
    if (!controller || state < 0) return 0.0f;
    int clip = controller->states[static_cast<size_t>(state)].clip;
    float len = clip >= 0 ? controller->clips[static_cast<size_t>(clip)].length : 0.0f;
    return len > 0.0f ? time / len : 1.0f;
}

void Animator::ResetParameters() {
    values.clear();
    if (!controller) return;
    values.resize(controller->parameters.size(), 0);
    for (size_t i = 0; i < values.size(); ++i) values[i] = controller->parameters[i].defaultBool ? 1 : 0;
}

void Animator::Bind() {
    // Taken once per controller: a second pass after clips have played would record animated
    // values as the resting ones.
    if (!controller || boundTo == controller.get()) return;
    boundTo = controller.get();
    rest.clear();
    for (const AnimClip& clip : controller->clips)
        for (const AnimCurve& c : clip.curves) {
            // Its own active flag is the object's business: it is being switched on when this runs.
            if (c.path.empty() && c.property == AnimProperty::Active) continue;
            Transform* t = c.path.empty() ? transform() : transform()->Find(c.path);
            if (!t) continue;
            GameObject* go = t->gameObject();
            // Several clips may animate the same property of one object; a single entry is enough,
            // since all are read before a clip writes.
            const bool known = std::any_of(rest.begin(), rest.end(), [&](const Rest& r) {
                return r.target.Get() == go && r.property == c.property;
            });
            if (!known) rest.push_back({Handle<GameObject>(go), c.property, ReadProperty(*go, c.property)});
        }
}

void Animator::OnEnable() {
    // The recorded values belong to the controller they were taken for. If another one was
    // assigned since, they are not written, and the next Bind replaces them.
    if (controller && boundTo == controller.get()) {
        for (const Rest& r : rest)
            if (GameObject* go = r.target.Get()) WriteProperty(*go, r.property, r.value);
    }
    ResetParameters();
    state = -1;
    time = 0.0f;
    blendElapsed = blendDuration = 0.0f;
    entered = false;
    targets.clear();
    blendFrom.clear();
}

void Animator::Play(const std::string& stateName) {
    if (!controller) return;
    int s = controller->FindState(stateName);
    if (s < 0) {
        Log::Info("{}: animator has no state \"{}\"", gameObject() ? gameObject()->name : "?", stateName);
        return;
    }
    if (values.size() != controller->parameters.size()) ResetParameters();
    Bind();
    Enter(s, 0.0f);
    // Without this the next Tick would enter the default state over the one chosen here.
    entered = true;
    Apply();
    // The range 0 to 0 with an inclusive start sends the events at time 0, which the ranges of
    // later ticks leave out.
    FireEvents(0.0f, 0.0f, true);
}

// Resolves the curve paths once, so that Apply need not search the hierarchy each frame. A path
// that is not found still gets an entry in both arrays, because Apply matches them to the curves
// by index.
void Animator::Enter(int s, float blend) {
    state = s;
    time = 0.0f;
    blendElapsed = 0.0f;
    blendDuration = blend;
    targets.clear();
    blendFrom.clear();
    int clip = controller->states[static_cast<size_t>(s)].clip;
    if (clip < 0) return;
    for (const AnimCurve& c : controller->clips[static_cast<size_t>(clip)].curves) {
        Transform* t = c.path.empty() ? transform() : transform()->Find(c.path);
        if (!t && !c.path.empty()) Log::Info("{}: animation path \"{}\" not found", gameObject()->name, c.path);
        targets.emplace_back(t ? t->gameObject() : nullptr);
        // Read from the object as it stands now, so a transition that interrupts a blend goes on
        // from the half-blended value without a jump.
        blendFrom.push_back(t ? ReadProperty(*t->gameObject(), c.property) : 0.0f);
    }
}

// All conditions must hold together: If and Trigger want a set value, IfNot a clear one. Without
// conditions the exit time alone decides.
bool Animator::Holds(const AnimTransition& t) const {
    // Keeps an any-state transition from restarting the state it leads to on every tick while,
    // say, its bool stays true.
    if (t.from == -1 && t.to == state && !t.canTransitionToSelf) return false;
    if (t.hasExitTime && normalizedTime() < t.exitTime) return false;
    for (const AnimCondition& c : t.conditions) {
        bool v = static_cast<size_t>(c.parameter) < values.size() && values[static_cast<size_t>(c.parameter)] != 0;
        if (c.mode == AnimCondition::Mode::IfNot ? v : !v) return false;
    }
    return true;
}

void Animator::Apply() {
    int clip = state >= 0 ? controller->states[static_cast<size_t>(state)].clip : -1;
    if (clip < 0) return;
    const AnimClip& c = controller->clips[static_cast<size_t>(clip)];
    // A looping clip wraps, so time 2.5 in a clip of 2 seconds samples at 0.5; other clips hold
    // their end.
    float t = c.loop && c.length > 0.0f ? std::fmod(time, c.length) : std::min(time, c.length);
    // Weight of the new clip: 0.1 seconds into a blend of 0.4 gives 0.25, so a value going from 10
    // to 20 is written as 12.5. The active flag is not blended, as a mixed value would move the
    // moment it switches.
    float w = blendDuration > 0.0f ? std::min(1.0f, blendElapsed / blendDuration) : 1.0f;
    for (size_t i = 0; i < c.curves.size() && i < targets.size(); ++i) {
        GameObject* go = targets[i].Get();
        if (!go) continue;
        float v = c.curves[i].curve.Evaluate(t);
        if (w < 1.0f && c.curves[i].property != AnimProperty::Active) v = blendFrom[i] + (v - blendFrom[i]) * w;
        WriteProperty(*go, c.curves[i].property, v);
    }
}

// Sends the events after `from` up to and including `to`; `inclusiveFrom` adds those at `from`
// itself. Leaving the start out lets one tick begin where the last one ended without sending an
// event twice.
void Animator::FireEvents(float from, float to, bool inclusiveFrom) {
    int clip = state >= 0 ? controller->states[static_cast<size_t>(state)].clip : -1;
    if (clip < 0) return;
    const AnimClip& c = controller->clips[static_cast<size_t>(clip)];
    // Turns empty if an event destroys this animator, which is why it is tested before any member
    // is read.
    Handle<Animator> self(this);
    const int startState = state;
    for (const AnimEvent& e : c.events) {
        bool after = inclusiveFrom ? e.time >= from : e.time > from;
        if (!after || e.time > to) continue;
        if (AnimationEvents::Send(*gameObject(), e) == 0)
            Log::Info("{}: animation event \"{}\" has no receiver", gameObject()->name, e.function);
        // An event may deactivate or destroy the object, or change the state.
        if (!self || !gameObject()->activeInHierarchy() || gameObject()->IsDestroying() || state != startState) return;
    }
}

void Animator::Tick(float dt) {
    if (!controller || controller->states.empty()) return;
    if (values.size() != controller->parameters.size()) ResetParameters();
    if (!entered) {
        Bind();
        entered = true;
        Enter(controller->defaultState, 0.0f);
        Apply();
        FireEvents(0.0f, 0.0f, true);
        if (!isActiveAndEnabled()) return;
    }
    // Any-state transitions first, then those of the current state; the first that holds wins.
    for (int pass = 0; pass < 2; ++pass) {
        bool fired = false;
        for (const AnimTransition& t : controller->transitions) {
            if ((pass == 0) != (t.from == -1) || (pass == 1 && t.from != state) || !Holds(t)) continue;
            // Only the triggers of the winning transition are used up; others stay pending. They
            // are cleared before the events run, so a trigger set again by an event of the new
            // state survives.
            for (const AnimCondition& c : t.conditions)
                if (c.mode == AnimCondition::Mode::Trigger) values[static_cast<size_t>(c.parameter)] = 0;
            Enter(t.to, t.duration);
            Apply();
            FireEvents(0.0f, 0.0f, true);
            fired = true;
            break;
        }
        if (fired) break;
    }
    // An event may have switched the animator off, or off and on again, in which case OnEnable has
    // put the state back to -1.
    if (!isActiveAndEnabled() || state < 0) return;
    const AnimState& s = controller->states[static_cast<size_t>(state)];
    float step = dt * speed * s.speed;
    // At a speed of zero or below the pose, the events and a running blend all stand still, while
    // the transitions above are still checked.
    if (step <= 0.0f) return;
    float before = time;
    time += step;
    // Blends advance by plain `dt`, not by the speeds, so a transition's duration is not stretched
    // by a slow state.
    blendElapsed += dt;
    Apply();
    int clip = s.clip;
    if (clip < 0) return;
    const AnimClip& c = controller->clips[static_cast<size_t>(clip)];
    if (c.loop && c.length > 0.0f) {
        // Fire per lap so that every event of every lap runs once.
        float lapStart = std::floor(before / c.length) * c.length;
        float from = before - lapStart;
        float to = time - lapStart;
        while (to > c.length) {
            FireEvents(from, c.length, false);
            to -= c.length;
            from = 0.0f;
            // Time 0 of the new lap is sent by itself because the range that follows excludes its
            // start.
            FireEvents(0.0f, 0.0f, true);
        }
        FireEvents(from, to, false);
    } else if (before < c.length) {
        // Cut at the clip's end and skipped once the end was reached, so the last events of a clip
        // that does not loop are sent once.
        FireEvents(before, std::min(time, c.length), false);
    }
}

void Animator::Update() { Tick(updateMode == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime : Time::deltaTime); }

void Animator::Reflect(Reflector& r) {
    r.Field("state", currentStateName());
    r.Field("normalizedTime", normalizedTime());
}

}  // namespace engine
