#pragma once
#include "engine/ui/PointerEventData.h"

namespace engine {

// Implemented by components that take pointer events from the EventSystem (Button, ScrollRect,
// or a game's page snapper next to a ScrollRect). An event goes to every handler component on
// the object it is routed to; pointerEvents() says which events a component takes, so that
// routing can look for the nearest object that handles clicks, or drags.
class PointerHandler {
public:
    enum Event : unsigned {
        kPointerDown = 1u << 0,
        kPointerUp = 1u << 1,
        kPointerClick = 1u << 2,
        kBeginDrag = 1u << 3,
        kDrag = 1u << 4,
        kEndDrag = 1u << 5,
        kPress = kPointerDown | kPointerUp | kPointerClick,
        kDrags = kBeginDrag | kDrag | kEndDrag,
    };

    virtual ~PointerHandler() = default;
    virtual unsigned pointerEvents() const = 0;

    virtual void OnPointerDown(PointerEventData&) {}
    virtual void OnPointerUp(PointerEventData&) {}
    virtual void OnPointerClick(PointerEventData&) {}
    virtual void OnBeginDrag(PointerEventData&) {}
    virtual void OnDrag(PointerEventData&) {}
    virtual void OnEndDrag(PointerEventData&) {}
};

} // namespace engine
