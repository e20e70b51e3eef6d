#pragma once
#include "engine/core/Math.h"

namespace engine {

// The primary pointer as the event system reads it once per frame: position in reference
// pixels (origin top-left, y down), held, and whether it went down or up this frame.
struct PointerState {
    Vec2 position{0, 0};
    bool held = false;
    bool pressed = false;  // went down this frame
    bool released = false; // went up this frame
};

// Where the event system reads the pointer. The default reads engine Input; tests and tools can
// hand in their own.
class PointerSource {
public:
    virtual ~PointerSource() = default;
    virtual PointerState Read() = 0;
};

} // namespace engine
