// A HUD text with a fixed prefix before its value: the run's score, the highscore, the
// song's name.
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Text.h"

namespace game {

class ScoreText : public engine::ComponentT<ScoreText> {
    BEATROLL_COMPONENT(ScoreText)

    std::string defaultText;  // set in the scene
    bool disable = false;     // hide the object when it starts
    engine::Handle<engine::Text> text;

    void Start() override;
    void Reflect(engine::Reflector& r) override;

    void UpdateText(int value, bool playAnimation = false);
    void UpdateText(const std::string& value, bool playAnimation = false);
    // What the text shows now.
    std::string Shown() const;
};

}  // namespace game
