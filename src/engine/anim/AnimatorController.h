// An animation state machine as data (from assets/anim/*.json): parameters, clips that animate
// properties of an object and its children by path, states, transitions and clip events.
#pragma once
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Curve.h"

namespace engine {

enum class AnimProperty : uint8_t {
    AnchoredX, AnchoredY, PositionX, PositionY, PositionZ, ScaleX, ScaleY, ScaleZ, Scale, RotationZ,
    ColorR, ColorG, ColorB, Alpha, Active
};

struct AnimCurve {
    std::string path;  // "" the animator's object, "a/b" a descendant
    AnimProperty property = AnimProperty::Alpha;
    AnimationCurve curve;
};

struct AnimEvent {
    float time = 0.0f;
    std::string function;  // an operation name a component type registered
    float floatParameter = 0.0f;
    int intParameter = 0;
    std::string stringParameter;
};

struct AnimClip {
    std::string name;
    float length = 0.0f;
    bool loop = false;
    std::vector<AnimCurve> curves;
    std::vector<AnimEvent> events;  // sorted by time
};

struct AnimCondition {
    int parameter = -1;
    enum class Mode : uint8_t { Trigger, If, IfNot } mode = Mode::Trigger;
};

struct AnimTransition {
    int from = -1;  // -1: from any state
    int to = 0;
    std::vector<AnimCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.0f;  // normalized time of the source state
    float duration = 0.0f;  // blend seconds
    bool canTransitionToSelf = true;  // any-state transitions only
};

struct AnimState {
    std::string name;
    int clip = -1;
    float speed = 1.0f;
};

struct AnimParameter {
    std::string name;
    bool isTrigger = true;
    bool defaultBool = false;
};

class AnimatorController {
public:
    std::string name;
    std::vector<AnimParameter> parameters;
    std::vector<AnimClip> clips;
    std::vector<AnimState> states;
    std::vector<AnimTransition> transitions;
    int defaultState = 0;

    // Parses a controller; on bad data returns null and sets `error` to one line naming the field.
    static std::shared_ptr<const AnimatorController> FromJson(const nlohmann::json& j, const std::string& source, std::string& error);
    static std::shared_ptr<const AnimatorController> Load(const std::string& file, std::string& error);
    int FindParameter(const std::string& n) const;
    int FindState(const std::string& n) const;
};

}  // namespace engine
