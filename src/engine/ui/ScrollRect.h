// A vertical (or horizontal) scroll view: drags move the content inside the viewport, a
// release keeps the flick's velocity, and the ends pull back elastically.
// Drag handlers are virtual so that a nested view can forward drags to its parent view.
#pragma once
#include "engine/core/Handle.h"
#include "engine/core/Component.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
public:
    static constexpr const char* kTypeName = "ScrollRect";
    const char* TypeName() const override { return kTypeName; }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<ScrollRect>(*this); }

    Handle<RectTransform> content;
    Handle<RectTransform> viewport;  // null: this object's rect
    bool vertical = true;
    bool horizontal = false;
    bool elastic = true;
    float elasticity = 0.1f;         // seconds to settle back past an end
    bool inertia = true;
    float decelerationRate = 0.135f; // velocity kept after one second
    UiEvent<glm::vec2> onValueChanged;  // normalized position

    glm::vec2 velocity{0.0f};  // canvas units per second
    bool dragging() const { return isDragging; }

    // (0, 0) bottom-left of the content in view … (1, 1) top-right.
    glm::vec2 normalizedPosition();
    void SetNormalizedPosition(glm::vec2 p);
    float verticalNormalizedPosition() { return normalizedPosition().y; }
    void SetVerticalNormalizedPosition(float y) { SetNormalizedPosition({normalizedPosition().x, y}); }
    void StopMovement() { velocity = glm::vec2(0.0f); }

    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void LateUpdate() override;
    void Reflect(Reflector& r) override;

protected:
    RectTransform* View() const;
    // How far the content must move to sit inside the view (0 when it does).
    glm::vec2 Offset(glm::vec2 delta) const;
    void SetContentPosition(glm::vec2 p);

private:
    glm::vec2 pointerStart{0.0f};
    glm::vec2 contentStart{0.0f};
    glm::vec2 prevPosition{0.0f};
    glm::vec2 lastNormalized{-1.0f};
    bool isDragging = false;
};

}  // namespace engine
