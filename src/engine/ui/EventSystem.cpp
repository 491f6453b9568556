/*
 * Keeps one state slot per pointer id and turns each sample into handler calls on the objects
 * under it. Feed raycasts, updates hover, then runs Press, Move or Release on the slot's event
 * data. Press picks the objects that own the press and the drag, and later samples go to those
 * owners even when the pointer has left them. Handlers are found by walking up the transform
 * parents, so a child's graphic can serve a parent's handler.
 */
#include "engine/ui/EventSystem.h"

#include <array>
#include <glm/gtx/norm.hpp>
#include <vector>

#include "engine/ui/UiSystem.h"

namespace engine {
namespace {

struct PointerState {
    bool down = false;
    PointerEventData data;
};
std::array<PointerState, Input::maxTouches> pointers;

// Calls `fn` on every active, enabled component of `go` implementing T; false if none.
template <class T, class F>
bool Execute(GameObject* go, F&& fn) {
    // Inactive or null objects receive nothing, so a handler that deactivates its object also
    // stops later events to it.
    if (!go || !go->activeInHierarchy()) return false;
    bool any = false;
    // Index loop: a handler may add components.
    for (size_t i = 0; i < go->Components().size(); ++i) {
        Component* c = go->Components()[i].get();
        if (!c->enabled() || c->IsRemoved()) continue;
        if (auto* h = dynamic_cast<T*>(c)) {
            fn(*h);
            any = true;
        }
    }
    return any;
}

bool IsAncestorOrSelf(const GameObject* a, const GameObject* b) {
    for (const Transform* t = b ? b->transform() : nullptr; t; t = t->parent())
        if (t->gameObject() == a) return true;
    return false;
}

// Exit from the old chain and enter into the new one, up to their common ancestor.
void EnterExit(PointerEventData& e, GameObject* hit) {
    GameObject* old = e.pointerEnter.Get();
    if (old == hit) return;
    GameObject* common = nullptr;
    if (old && hit)
        for (Transform* t = hit->transform(); t && !common; t = t->parent())
            if (IsAncestorOrSelf(t->gameObject(), old)) common = t->gameObject();
    for (Transform* t = old ? old->transform() : nullptr; t; t = t->parent()) {
        if (t->gameObject() == common) break;
        Execute<IPointerExitHandler>(t->gameObject(), [&](IPointerExitHandler& h) { h.OnPointerExit(e); });
    }
    // Set between the two walks: exit handlers still see the old object here, enter handlers the
    // new one.
    e.pointerEnter = hit;
    // The chain is collected before any enter handler runs, so a handler that changes parents does
    // not alter who is told.
    static thread_local std::vector<GameObject*> chain;
    chain.clear();
    for (Transform* t = hit ? hit->transform() : nullptr; t; t = t->parent()) {
        if (t->gameObject() == common) break;
        chain.push_back(t->gameObject());
    }
    for (GameObject* go : chain)
        Execute<IPointerEnterHandler>(go, [&](IPointerEnterHandler& h) { h.OnPointerEnter(e); });
}

void Press(PointerEventData& e, GameObject* hit) {
    e.pressPosition = e.position;
    e.delta = glm::vec2(0.0f);
    e.dragging = false;
    e.used = false;
    e.eligibleForClick = true;
    e.rawPointerPress = hit;
    GameObject* press = EventSystem::FindHandler<IPointerDownHandler>(hit);
    // An object that handles only clicks still becomes the press owner, which lets Release compare
    // it with the object under the pointer.
    if (press) Execute<IPointerDownHandler>(press, [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
    else press = EventSystem::FindHandler<IPointerClickHandler>(hit);
    e.pointerPress = press;
    GameObject* drag = EventSystem::FindHandler<IDragHandler>(hit);
    e.pointerDrag = drag;
    if (drag)
        Execute<IInitializePotentialDragHandler>(drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(e); });
}

void Move(PointerEventData& e) {
    GameObject* drag = e.pointerDrag.Get();
    // Without a drag handler there is no threshold: the pointer may wander far and still click if
    // it is released over the same owner.
    if (!drag) return;
    // Squared lengths are compared, and the limit itself counts: at a threshold of 10, a move of
    // (6, 8) gives 100 and starts the drag.
    if (!e.dragging && glm::length2(e.position - e.pressPosition) >= EventSystem::pixelDragThreshold * EventSystem::pixelDragThreshold) {
        e.dragging = true;
        Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
        // A press on something other than the dragged object is released: it is no click.
        if (GameObject* press = e.pointerPress.Get(); press && press != drag) {
            e.eligibleForClick = false;
            Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
            e.pointerPress.Reset();
        }
        // When press and drag share an owner, the press is kept so that Release still sends its
        // pointer up, but the click is lost.
        e.eligibleForClick = false;
    }
    if (e.dragging && e.delta != glm::vec2(0.0f))
        Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(e); });
}

// The order is up, click, end drag, then exit. Fields are cleared after the first three, so their
// handlers can still read the press and drag state. A canceled pointer gets its up and end drag
// but no click, which lets a pressed button recover its shape.
void Release(PointerEventData& e, GameObject* hit, bool canceled) {
    if (GameObject* press = e.pointerPress.Get()) {
        Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
        // The press owner must itself be the nearest click handler under the release point, so
        // sliding off before lifting gives no click.
        if (!canceled && e.eligibleForClick && press == EventSystem::FindHandler<IPointerClickHandler>(hit))
            Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
    }
    if (GameObject* drag = e.pointerDrag.Get(); drag && e.dragging)
        Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(e); });
    e.pointerPress.Reset();
    e.pointerDrag.Reset();
    e.rawPointerPress.Reset();
    e.dragging = false;
    e.eligibleForClick = false;
    // A lifted finger is no longer over anything.
    EnterExit(e, nullptr);
}

}  // namespace

void EventSystem::Feed(int pointerId, TouchPhase phase, glm::vec2 pixels) {
    if (pointerId < 0 || pointerId >= Input::maxTouches) return;
    PointerState& s = pointers[static_cast<size_t>(pointerId)];
    PointerEventData& e = s.data;
    e.pointerId = pointerId;
    // The stored position of a lifted pointer is stale, so a first sample has no delta.
    e.delta = s.down ? pixels - e.position : glm::vec2(0.0f);
    e.position = pixels;
    GameObject* hit = UiSystem::RaycastTop(pixels);
    switch (phase) {
        case TouchPhase::Began:
            // A second start without an end closes the old press as canceled first, so its owner
            // is not left pressed.
            if (s.down) Release(e, hit, true);
            s.down = true;
            EnterExit(e, hit);
            Press(e, hit);
            break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            if (!s.down) break;
            EnterExit(e, hit);
            Move(e);
            break;
        case TouchPhase::Ended:
        case TouchPhase::Canceled:
            if (!s.down) break;
            EnterExit(e, hit);
            // The last sample can itself cross the drag threshold; running Move first turns such a
            // release into a drag instead of a click.
            Move(e);
            Release(e, hit, phase == TouchPhase::Canceled);
            // Cleared after Release, so Pointer still returns the data while the closing handlers
            // run.
            s.down = false;
            break;
    }
}

void EventSystem::ProcessInput() {
    for (int i = 0; i < Input::touchCount(); ++i) {
        const Touch& t = Input::GetTouch(i);
        Feed(t.fingerId, t.phase, t.position);
    }
}

const PointerEventData* EventSystem::Pointer(int pointerId) {
    if (pointerId < 0 || pointerId >= Input::maxTouches) return nullptr;
    const PointerState& s = pointers[static_cast<size_t>(pointerId)];
    return s.down ? &s.data : nullptr;
}

// Drops all state silently: no up, exit or end drag is sent.
void EventSystem::Reset() { pointers = {}; }

}  // namespace engine
