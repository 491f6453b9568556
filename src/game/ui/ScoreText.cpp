/*
 * Writes the prefix and a value into a Text component, which it looks up on its own object while
 * the handle is empty.
 */
#include "game/ui/ScoreText.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"

namespace game {

void ScoreText::Start() {
    if (!text) text = gameObject()->GetComponent<engine::Text>();
    if (disable) gameObject()->SetActive(false);
}

void ScoreText::UpdateText(int value, bool playAnimation) { UpdateText(std::to_string(value), playAnimation); }

void ScoreText::UpdateText(const std::string& value, bool /*playAnimation*/) {
    // Repeats the lookup from Start, so an update that comes before Start still finds its text.
    if (!text) text = gameObject()->GetComponent<engine::Text>();
    if (engine::Text* t = text.Get()) t->text = defaultText + value;
}

std::string ScoreText::Shown() const { return text ? text->text : std::string(); }

void ScoreText::Reflect(engine::Reflector& r) {
    r.Field("defaultText", defaultText);
    r.Field("text", Shown());
}

}  // namespace game
