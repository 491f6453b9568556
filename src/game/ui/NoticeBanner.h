// Shows the notice board's messages: a white pill with dark text near the top of the screen,
// above the menus, one message at a time for `showSeconds` of unscaled time (so it counts down
// while the game is frozen for an ad or a pause), then the next one.
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/ui/Text.h"

namespace game {

class NoticeBanner : public engine::ComponentT<NoticeBanner> {
    BEATROLL_COMPONENT(NoticeBanner)
    static inline NoticeBanner* instance = nullptr;
    static constexpr float showSeconds = 4.0f;

    // Set in the scene: the pill, shown only while a message is, and its text.
    engine::Handle<engine::GameObject> pill;
    engine::Handle<engine::Text> text;

    std::string shownText;  // the message on screen, empty when none is
    float shownFor = 0.0f;  // unscaled seconds it has been shown

    void Start() override;
    void OnDestroy() override;
    void Update() override;
    void Reflect(engine::Reflector& r) override;

private:
    void Show(std::string message);
    void Hide();
};

}  // namespace game
