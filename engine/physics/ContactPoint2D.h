#pragma once
#include "engine/core/Math.h"

namespace engine {

// One point where two colliders touch, as seen by the receiving collider.
struct ContactPoint2D {
    Vec2 point{0.0f, 0.0f};  // world units
    Vec2 normal{0.0f, 0.0f}; // unit length, from the other collider towards this one
};

} // namespace engine
