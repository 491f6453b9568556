// Plays an animator controller on its object: parameters set by game code pick transitions,
// states play clips on the object and its children, and clip events call named operations.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {

class GameObject;

enum class AnimatorUpdateMode : uint8_t { Normal, UnscaledTime };

class Animator : public ComponentT<Animator> {
    BEATROLL_COMPONENT(Animator)
    std::shared_ptr<const AnimatorController> controller;
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
    float speed = 1.0f;

    // Triggers stay set until a transition consumes them or they are reset.
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;
    bool IsTriggerSet(const std::string& name) const;
    // Jumps to a state now, without blending.
    void Play(const std::string& stateName);

    const std::string& currentStateName() const;
    float stateTime() const { return time; }
    float normalizedTime() const;
    bool IsInTransition() const { return blendElapsed < blendDuration; }

    // Advances by `dt` seconds (Update calls it with game or unscaled frame time).
    void Tick(float dt);
    void Update() override;
    // After the game's own updates, so that triggers set this frame act this frame.
    int ExecutionOrder() const override { return 1000; }
    // Activated (again): the values its clips animate go back to where they stood before the
    // first clip played, the parameters to their defaults (no trigger pending), and the next
    // tick enters the default state from its start.
    void OnEnable() override;
    void Reflect(Reflector& r) override;

private:
    int Param(const std::string& name) const;
    void ResetParameters();
    void Bind();
    void Enter(int state, float blend);
    void Apply();
    void FireEvents(float from, float to, bool inclusiveFrom);
    bool Holds(const AnimTransition& t) const;

    std::vector<uint8_t> values;  // one per parameter
    int state = -1;
    float time = 0.0f;
    float blendElapsed = 0.0f, blendDuration = 0.0f;
    bool entered = false;
    std::vector<Handle<GameObject>> targets;  // per curve of the current clip
    std::vector<float> blendFrom;              // per curve: the value when the blend began
    // Every object and property any clip animates, with its value before the first clip played.
    struct Rest {
        Handle<GameObject> target;
        AnimProperty property;
        float value;
    };
    std::vector<Rest> rest;
    const AnimatorController* boundTo = nullptr;  // the controller `rest` was taken for
};

}  // namespace engine
