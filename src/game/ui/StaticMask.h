// A mask that stays still on screen while the scrolled content under it moves, so the song
// list slides out of sight under the stuck category header. Its one child follows the content.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"

namespace game {

class StaticMask : public engine::ComponentT<StaticMask> {
    BEATROLL_COMPONENT(StaticMask)
    static inline StaticMask* instance = nullptr;
    engine::Handle<engine::RectTransform> keepMovingPlease;
    engine::Handle<engine::Mask> mask;
    engine::Handle<engine::Image> img;
    engine::Handle<engine::RectTransform> rt;
    engine::Handle<engine::RectTransform> scrollContainer;
    float scUsualY = 0.0f;
    float textSectionHeight = 0.0f;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Initialize(engine::RectTransform* scrollContainer, float scUsualY, float textSectionHeight);
    void SetScUsualY(float y) { scUsualY = y - textSectionHeight / 2; }
    void UpdateMe();
    void SetMask(bool on);
    void Reflect(engine::Reflector& r) override;
};

}  // namespace game
