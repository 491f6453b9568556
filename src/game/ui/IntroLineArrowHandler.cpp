/*
 * Builds mirrored arrow pairs one at a time and moves them on a looping cycle. Start resets the
 * state and makes the first pair; Step, run again by each Update, adds the remaining pairs at even
 * intervals, advances the common fade, then places and colours the pairs. Pair k owns
 * currArrowTs[k], arrows[2k] and arrows[2k + 1], so the two lists must grow together.
 */
#include "game/ui/IntroLineArrowHandler.h"

#include <algorithm>
#include <glm/glm.hpp>

#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/ui/Graphic.h"

namespace game {

void IntroLineArrowHandler::Start() {
    instance = this;
    arrowsPerSide = 3;
    startOffsetX = 100.0f;
    endOffsetX = 600.0f;
    y = 127.5f;
    animTime = 1.0f;
    const float scaleX = transform()->localScale().x;
    // Dividing by the scale turns the offset into this object's own local units: at x 200 and
    // scale 0.5 the arrows shift by -400, which cancels it. A zero scale gives no shift.
    xOffsetFToM = scaleX != 0.0f ? -transform()->localPosition().x / scaleX : 0.0f;
    arrows.clear();
    currArrowTs.clear();
    fadeMultiplier = 0.0f;
    fadeT = 0.0f;
    instancingTime = animTime / static_cast<float>(arrowsPerSide);
    CreateArrows();
    currTime = 0.0f;
    Step();
}

void IntroLineArrowHandler::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void IntroLineArrowHandler::CreateArrows() {
    const engine::GameObject* pref = arrowPref.Get();
    if (!pref) return;
    engine::GameObject* right = engine::Instantiate(pref, transform());
    engine::GameObject* left = engine::Instantiate(pref, transform());
    right->SetActive(true);
    left->SetActive(true);
    const glm::vec3 s = left->transform()->localScale();
    left->transform()->SetLocalScale({-s.x, s.y, 0.0f});
    arrows.emplace_back(right->transform());
    arrows.emplace_back(left->transform());
    currArrowTs.push_back(0.0f);
    // Subtracting keeps the overshoot, so the next pair comes on time. With the sixth arrow
    // nothing is subtracted: currTime stays at or past instancingTime and Step makes no more
    // pairs.
    if (static_cast<int>(arrows.size()) < 2 * arrowsPerSide) currTime -= instancingTime;
}

void IntroLineArrowHandler::Update() { Step(); }

void IntroLineArrowHandler::Step() {
    // The tutorial freezes the game with the time scale; the arrows go on regardless.
    const float dt = engine::Time::timeScale != 1.0f ? engine::Time::unscaledDeltaTime : engine::Time::deltaTime;
    if (currTime < instancingTime) {
        currTime += dt;
        if (currTime >= instancingTime) CreateArrows();
    }
    // Advances only while short of the end it is heading for. The last step can overshoot, hence
    // the clamp.
    if ((fadeT < 1.0f && fadeMultiplier > 0.0f) || (fadeT > 0.0f && fadeMultiplier < 0.0f))
        fadeT += engine::Time::unscaledDeltaTime * fadeMultiplier;
    const float fade = std::clamp(fadeT, 0.0f, 1.0f);
    for (size_t k = 0; k < currArrowTs.size() && 2 * k + 1 < arrows.size(); ++k) {
        float& t = currArrowTs[k];
        t += dt / animTime;
        // Subtracting 1 instead of resetting to 0 keeps the pairs evenly spaced.
        if (t > 1.0f) t -= 1.0f;
        // Triangle wave: t 0.25 gives 0.5, t 0.5 gives 1, t 0.75 gives 0.5 again. At full fade the
        // alpha below is zero or less for every t.
        const float v = t <= 0.5f ? 2.0f * t : 2.0f * (1.0f - t);
        const glm::vec4 colour{1.0f, 1.0f, 1.0f, v - fade};
        for (int side = 0; side < 2; ++side) {
            engine::Transform* a = arrows[2 * k + static_cast<size_t>(side)].Get();
            if (!a) continue;
            const float sign = side == 0 ? 1.0f : -1.0f;
            const float x = sign * (startOffsetX + (endOffsetX - startOffsetX) * t) + xOffsetFToM;
            a->SetLocalPosition({x, y, 0.0f});
            if (auto* g = a->gameObject()->GetComponent<engine::Graphic>()) g->color = colour;
        }
    }
}

void IntroLineArrowHandler::Reflect(engine::Reflector& r) {
    r.Field("arrows", static_cast<int>(arrows.size()));
    r.Field("currArrowTs", currArrowTs);
    r.Field("fadeMultiplier", fadeMultiplier);
    r.Field("fadeT", fadeT);
}

}  // namespace game
