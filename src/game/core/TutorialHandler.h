// The first-launch tutorial: the run goes on only while a finger is down; lifting it freezes
// the game and brings back the intro until the screen is touched again.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "game/core/IntroArrows.h"
#include "game/core/Link.h"
#include "game/core/PointerHold.h"
#include "game/core/RunMusic.h"

namespace game {

class TutorialHandler : public engine::ComponentT<TutorialHandler> {
    BEATROLL_COMPONENT(TutorialHandler)
    static inline TutorialHandler* instance = nullptr;
    engine::Handle<engine::GameObject> intro;
    bool holding = false;
    float fadeDuration = 0.1666666f;
    // Set in the scene: the music it holds, the pointer it waits for, the intro's arrows.
    Link<RunMusic> music;
    Link<PointerHold> pointer;
    Link<IntroArrows> arrows;

    void OnDestroy() override;
    void Update() override;
    void Reflect(engine::Reflector& r) override;

    void StartMe();
    void FadeIntro();
};

}  // namespace game
