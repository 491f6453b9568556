#include "game/ui/TopCover.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Maths.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"

namespace game {

void TopCover::Start() {
    shadows.clear();
    shadowImages.clear();
    currShadowTs.clear();
    shadowCount = 2;
    animTime = 3.0f;
    instancingTime = 1.5f;
    if (!(playTutorial && playTutorial())) CreateShadow();
    currTime = 0.0f;
    // A fade asked for before the first frame goes on (the song screen first shown on the way
    // back from the tutorial run fades its cover in before this runs; it stayed blank).
}

void TopCover::CreateShadow() {
    if (!whiteShadowCoverPref) return;
    engine::Transform* parent = transform()->parent();
    engine::Graphic* ring = whiteShadowCoverPref(parent);
    if (!ring) return;
    engine::Transform* rt = ring->transform();
    // The ring stands where the cover stands, behind everything under the cover's parent.
    rt->SetLocalPosition(transform()->localPosition());
    rt->SetAsFirstSibling();
    ring->raycastTarget = false;
    shadows.emplace_back(rt);
    shadowImages.emplace_back(ring);
    currShadowTs.push_back(0.0f);
    if (static_cast<int>(shadows.size()) < shadowCount) currTime -= instancingTime;
}

void TopCover::Update() {
    const float dt = engine::Time::deltaTime;
    if (currTime < instancingTime) {
        currTime += dt;
        if (currTime >= instancingTime) CreateShadow();
    }
    if (shadowFadeT >= 0.0f) shadowFadeT += dt / fadeTime;
    const float back = std::fabs(static_cast<float>(start) - 1.0f);
    for (size_t i = 0; i < shadows.size(); ++i) {
        float& t = currShadowTs[i];
        t += dt / animTime;
        if (t > 1.0f) t -= 1.0f;
        const float s = 0.5f + (1.3f - 0.5f) * t;
        if (engine::Transform* tr = shadows[i].Get()) tr->SetLocalScale({s, s, 0.0f});
        const float a = engine::Maths::SmoothStep(0.1f, 0.0f, t);
        const float f = shadowFadeT < 0.0f ? (shadowsOut ? 0.0f : 1.0f) : engine::Maths::SmoothStep(static_cast<float>(start), back, shadowFadeT);
        if (engine::Graphic* g = shadowImages[i].Get()) g->color = {1.0f, 1.0f, 1.0f, a * f};
    }
    // Faded-out rings stay out until the next fade-in instead of coming back at full.
    if (shadowFadeT >= 1.0f) {
        shadowFadeT = -1.0f;
        shadowsOut = start == 1;
    }
    if (selfFadeT >= 0.0f) {
        selfFadeT += dt / fadeTime;
        SetCoverAlpha(engine::Maths::SmoothStep(static_cast<float>(start), back, selfFadeT));
        if (selfFadeT >= 1.0f) {
            selfFadeT = -1.0f;
            // Only a fade-out ends the screen's way out; a fade-in that ends while it leaves must not hide it.
            if (start == 1 && onSelfFadeEnded) onSelfFadeEnded();
        }
    }
}

void TopCover::FadeMyselfOut() {
    selfFadeT = 0.0f;
    start = 1;
}

void TopCover::FadeMyselfIn() {
    shadowsOut = false;
    shadowFadeT = 0.0f;
    selfFadeT = 0.0f;
    start = 0;
    SetCoverAlpha(0.0f);
}

void TopCover::FadeShadows() {
    shadowFadeT = 0.0f;
    start = 1;
    if (selfFadeT == -1.0f) selfFadeT = 0.0f;
}

void TopCover::ResetColorToOne() {
    selfFadeT = -1.0f;
    SetCoverAlpha(1.0f);
}

void TopCover::waitForSeconds(float delay, std::vector<std::function<void()>> callback) {
    StartRoutine([](float seconds, std::vector<std::function<void()>> actions) -> engine::Routine {
        co_await engine::WaitSeconds{seconds};
        for (auto& a : actions)
            if (a) a();
    }(delay, std::move(callback)));
}

void TopCover::SetCoverAlpha(float a) {
    coverAlpha = a;
    if (img) img(a);
}

void TopCover::Reflect(engine::Reflector& r) {
    r.Field("shadowCount", shadowCount);
    r.Field("animTime", animTime);
    r.Field("instancingTime", instancingTime);
    r.Field("currTime", currTime);
    r.Field("currShadowTs", currShadowTs);
    r.Field("shadowFadeT", shadowFadeT);
    r.Field("selfFadeT", selfFadeT);
    r.Field("start", start);
    r.Field("coverAlpha", coverAlpha);
    r.Field("shadowsOut", shadowsOut);
    const int rings = static_cast<int>(shadows.size());
    r.Field("rings", rings);
}

}  // namespace game
