/*
 * Switches the marks on a song's entry, the won tick and the preparation ring, and reports their
 * state through Reflect. The parts are reached through handles that may be empty.
 */
#include "game/menus/SongField.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Shadow.h"

namespace game {

void SongField::SetWonTick() {
    engine::Graphic* t = tick.Get();
    if (!t) return;
    t->color = wonTickColor;
    // A Shadow already there is only switched on and keeps its blur, so repeated calls do not
    // stack shadows.
    if (auto* s = t->gameObject()->GetComponent<engine::Shadow>()) s->SetEnabled(true);
    else t->gameObject()->AddComponent<engine::Shadow>()->blur = 8.0f;
}

void SongField::ShowPreparation(bool ready, float progress) {
    if (engine::GameObject* r = ring.Get(); r && r->activeSelf() == ready) r->SetActive(!ready);
    if (engine::Image* f = ringFill.Get()) f->fillAmount = ready ? 1.0f : progress;
}

void SongField::Reflect(engine::Reflector& r) {
    r.Field("name", nameText ? nameText->text : std::string());
    r.Field("costShown", cost && cost->activeSelf());
    r.Field("tickShown", tick && tick->gameObject()->activeSelf());
    r.Field("song", song);
    r.Field("ringShown", ring && ring->activeSelf());
    r.Field("ringFill", ringFill ? ringFill->fillAmount : 1.0f);
}

}  // namespace game
