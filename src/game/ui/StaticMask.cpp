/*
 * Shifts the mask against the scroll container and its child against the mask, so the child's
 * shift cancels the mask's. Initialize stores the rects and the resting height that UpdateMe works
 * from; until then UpdateMe returns at once.
 */
#include "game/ui/StaticMask.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"

namespace game {

void StaticMask::Awake() { instance = this; }

void StaticMask::Start() {
    instance = this;
    mask = gameObject()->GetComponent<engine::Mask>();
    img = gameObject()->GetComponent<engine::Image>();
}

void StaticMask::OnDestroy() {
    // Clears the pointer only if it is still this one, so a newer instance stays published.
    if (instance == this) instance = nullptr;
}

void StaticMask::Initialize(engine::RectTransform* sc, float usualY, float sectionHeight) {
    scrollContainer = sc;
    // A usualY of 400 with a section height of 100 gives 350; SetScUsualY takes off the same half.
    scUsualY = usualY - sectionHeight / 2;
    textSectionHeight = sectionHeight;
    if (engine::RectTransform* k = keepMovingPlease.Get()) k->SetOffsetMax({0.0f, sectionHeight});
    rt = dynamic_cast<engine::RectTransform*>(transform());
    if (engine::RectTransform* own = rt.Get()) own->SetOffsetMax({0.0f, -sectionHeight});
    UpdateMe();
}

void StaticMask::UpdateMe() {
    engine::RectTransform* own = rt.Get();
    engine::RectTransform* sc = scrollContainer.Get();
    if (!own || !sc) return;
    own->SetAnchoredPosition(-sc->anchoredPosition() + glm::vec2(0.0f, scUsualY));
    if (engine::RectTransform* k = keepMovingPlease.Get()) {
        const glm::vec3 p = own->localPosition();
        k->SetLocalPosition({-p.x, -p.y, 0.0f});
    }
}

void StaticMask::SetMask(bool on) {
    // Looks the parts up itself, so it also works before Start has run.
    if (!mask) mask = gameObject()->GetComponent<engine::Mask>();
    if (!img) img = gameObject()->GetComponent<engine::Image>();
    if (engine::Mask* m = mask.Get()) m->SetEnabled(on);
    if (engine::Image* i = img.Get()) i->SetEnabled(on);
}

void StaticMask::Reflect(engine::Reflector& r) {
    r.Field("scUsualY", scUsualY);
    r.Field("textSectionHeight", textSectionHeight);
    bool on = mask && mask->enabled();
    r.Field("masked", on);
}

}  // namespace game
