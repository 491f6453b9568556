// A small position-and-colour animator: asked for one of its stored steps, it eases its
// object's local position and its image's colour to that step, then runs the step's action.
#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/Component.h"

namespace Zandor {

class MyAnimator : public engine::ComponentT<MyAnimator> {
    BEATROLL_COMPONENT(MyAnimator)
    struct AnimationDeclaration {
        glm::vec2 pos{0.0f};
        glm::vec4 color{1.0f};
        std::function<void(bool)> action;
        bool actionValue = false;
        void Do() const {
            if (action) action(actionValue);
        }
    };

    float animTime = 0.3f;
    glm::vec2 startPos{0.0f};
    bool changePos = false;
    glm::vec4 startColor{1.0f};
    bool changeColor = false;
    std::vector<AnimationDeclaration> animDec;
    int index = 0;
    float currT = -1.0f;

    void Start() override { currT = -1.0f; }
    void Update() override;
    void SetPositions(std::vector<AnimationDeclaration> steps) { animDec = std::move(steps); }
    void Move(int stepIndex);
    void ReachedDestination();
};

}  // namespace Zandor
