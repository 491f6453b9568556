// The current song's big cover on the song screen: two faint rings keep pulsing out from
// behind it (one 3 s cycle each, half a cycle apart), and the cover and rings fade in and out
// with a smooth step.
#pragma once
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"
#include "engine/ui/Graphic.h"

namespace game {

class TopCover : public engine::ComponentT<TopCover> {
    BEATROLL_COMPONENT(TopCover)
    // Makes one ring under the given parent (the ring template).
    std::function<engine::Graphic*(engine::Transform* parent)> whiteShadowCoverPref;
    // Sets the cover's opacity (the cover draws itself from several layers).
    std::function<void(float alpha)> img;
    std::vector<engine::Handle<engine::Transform>> shadows;
    std::vector<engine::Handle<engine::Graphic>> shadowImages;
    int shadowCount = 2;
    float animTime = 3.0f;
    float instancingTime = 1.5f;
    float currTime = 0.0f;
    std::vector<float> currShadowTs;
    float shadowFadeT = -1.0f;
    float selfFadeT = -1.0f;
    int start = 1;
    float fadeTime = 0.3f;
    float coverAlpha = 1.0f;
    bool shadowsOut = false;  // the rings have faded out and stay out
    // Whether the tutorial is pending when the cover starts (its rings then wait 1.5 s).
    std::function<bool()> playTutorial;
    // Called when the cover's own fade ends (the song screen hides itself after a fade-out).
    std::function<void()> onSelfFadeEnded;

    void Start() override;
    void Update() override;
    void CreateShadow();
    void FadeMyselfOut();
    void FadeMyselfIn();
    void FadeShadows();
    void ResetColorToOne();
    void waitForSeconds(float delay, std::vector<std::function<void()>> callback);
    void Reflect(engine::Reflector& r) override;

private:
    void SetCoverAlpha(float a);
};

}  // namespace game
