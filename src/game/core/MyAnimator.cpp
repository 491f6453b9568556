/*
 * Eases an object's position and image colour from their present values to a stored step. Move
 * records the start and sets currT to 0, and Update carries it to 1. ReachedDestination then runs
 * the step's action and returns currT to -1, which means idle.
 */
#include "game/core/MyAnimator.h"

#include "engine/core/GameObject.h"
#include "engine/core/Maths.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/Image.h"

namespace Zandor {

void MyAnimator::Move(int stepIndex) {
    // An index outside the stored steps is ignored, and an ease already under way goes on.
    if (stepIndex < 0 || stepIndex >= static_cast<int>(animDec.size())) return;
    if (!gameObject()->activeSelf()) gameObject()->SetActive(true);
    changePos = changeColor = true;
    const glm::vec3 p = transform()->localPosition();
    startPos = {p.x, p.y};
    if (engine::Image* img = gameObject()->GetComponent<engine::Image>()) startColor = img->color;
    index = stepIndex;
    currT = 0.0f;
}

void MyAnimator::Update() {
    if (currT < 0.0f) return;
    // With animTime at 0.3, a frame of 0.03 seconds adds 0.1, so a step takes about ten frames.
    currT += engine::Time::deltaTime / animTime;
    const AnimationDeclaration& step = animDec[static_cast<size_t>(index)];
    const float s = engine::Maths::SmoothStep(0.0f, 1.0f, currT);
    if (changePos)
        transform()->SetLocalPosition({engine::Maths::SmoothStep(startPos.x, step.pos.x, currT),
                                       engine::Maths::SmoothStep(startPos.y, step.pos.y, currT), 0.0f});
    if (changeColor)
        if (engine::Image* img = gameObject()->GetComponent<engine::Image>()) img->color = startColor + (step.color - startColor) * s;
    if (currT >= 1.0f) ReachedDestination();
}

void MyAnimator::ReachedDestination() {
    if (index >= 0 && index < static_cast<int>(animDec.size())) animDec[static_cast<size_t>(index)].Do();
    currT = -1.0f;
}

}  // namespace Zandor
