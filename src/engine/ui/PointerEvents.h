// What the event system tells UI components about a pointer: the event data and one small
// interface per event kind. A component implements the interfaces of the events it handles.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Handle.h"

namespace engine {

class GameObject;

struct PointerEventData {
    int pointerId = 0;                  // the touch's finger id
    glm::vec2 position{0.0f};           // pixels, bottom-left origin
    glm::vec2 delta{0.0f};              // pixels moved since the last event
    glm::vec2 pressPosition{0.0f};
    Handle<GameObject> pointerEnter;    // topmost target under the pointer
    Handle<GameObject> pointerPress;    // the object that took the press
    Handle<GameObject> pointerDrag;     // the object that takes the drag
    Handle<GameObject> rawPointerPress; // the raycast hit of the press, before bubbling
    bool dragging = false;
    // False once the press turned into a drag: a release then is no click.
    bool eligibleForClick = false;
    // A handler that forwards an event elsewhere may mark it used.
    bool used = false;
};

struct IPointerDownHandler { virtual ~IPointerDownHandler() = default; virtual void OnPointerDown(PointerEventData& e) = 0; };
// Sent to the object that took the press, wherever the pointer is at release.
struct IPointerUpHandler { virtual ~IPointerUpHandler() = default; virtual void OnPointerUp(PointerEventData& e) = 0; };
// Sent to the pressed object when the release happens over it and the press was no drag.
struct IPointerClickHandler { virtual ~IPointerClickHandler() = default; virtual void OnPointerClick(PointerEventData& e) = 0; };
struct IPointerEnterHandler { virtual ~IPointerEnterHandler() = default; virtual void OnPointerEnter(PointerEventData& e) = 0; };
struct IPointerExitHandler { virtual ~IPointerExitHandler() = default; virtual void OnPointerExit(PointerEventData& e) = 0; };
// Sent at the press to the object that would take a drag.
struct IInitializePotentialDragHandler { virtual ~IInitializePotentialDragHandler() = default; virtual void OnInitializePotentialDrag(PointerEventData& e) = 0; };
struct IBeginDragHandler { virtual ~IBeginDragHandler() = default; virtual void OnBeginDrag(PointerEventData& e) = 0; };
struct IDragHandler { virtual ~IDragHandler() = default; virtual void OnDrag(PointerEventData& e) = 0; };
struct IEndDragHandler { virtual ~IEndDragHandler() = default; virtual void OnEndDrag(PointerEventData& e) = 0; };

// A button as automation sees it: `click REF` presses the centre of its rect through the
// event system when it is clickable and nothing covers it. Game buttons implement this.
struct IClickable {
    virtual ~IClickable() = default;
    // Whether a press now would start a click (e.g. interactable, canClick).
    virtual bool IsClickable() const = 0;
};

}  // namespace engine
