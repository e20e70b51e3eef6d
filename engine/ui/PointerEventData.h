#pragma once
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

// What the event system knows about the primary pointer while it routes one press. Positions
// are reference pixels of the screen, origin top-left, y down (as input reports them); use
// RectTransform::ScreenToLocal to get an element's own coordinates.
struct PointerEventData {
    Vec2 position{0, 0};          // now
    Vec2 pressPosition{0, 0};     // where the press began
    Vec2 delta{0, 0};             // since the last event of this press
    Ref<GameObject> hit;          // top-most raycast target under the pointer at the press
    Ref<GameObject> pointerPress; // the object handling the press and click, if any
    Ref<GameObject> pointerDrag;  // the object that would take (or took) a drag, if any
    bool dragging = false;
    bool eligibleForClick = false;
};

} // namespace engine
