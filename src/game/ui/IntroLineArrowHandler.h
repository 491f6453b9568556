// The tutorial intro's arrows: three pairs slide outward from the middle of the screen, each
// fading in and out over its cycle, while the whole set fades with the intro. They keep moving
// while the tutorial holds the game frozen.
#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "game/core/IntroArrows.h"

namespace game {

class IntroLineArrowHandler : public engine::ComponentT<IntroLineArrowHandler>, public IntroArrows {
    BEATROLL_COMPONENT(IntroLineArrowHandler)
    static inline IntroLineArrowHandler* instance = nullptr;

    engine::Handle<engine::GameObject> arrowPref;  // one arrow image, pointing outward to the right
    int arrowsPerSide = 3;
    float startOffsetX = 100.0f;
    float endOffsetX = 600.0f;
    float xOffsetFToM = 0.0f;  // moves the arrows' origin from this object to the screen's middle
    float y = 127.5f;
    float animTime = 1.0f;
    std::vector<engine::Handle<engine::Transform>> arrows;  // in pairs: right, then mirrored left
    float instancingTime = 0.0f;
    float currTime = 0.0f;
    std::vector<float> currArrowTs;  // one cycle position per pair
    // +1 / fade time fades the arrows out, -1 / fade time fades them in.
    float fadeMultiplier = 0.0f;
    float fadeT = 0.0f;

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void Reflect(engine::Reflector& r) override;

    void CreateArrows();
    bool Published() const override { return instance == this; }
    void SetFadeMultiplier(float multiplier) override { fadeMultiplier = multiplier; }

private:
    void Step();
};

}  // namespace game
