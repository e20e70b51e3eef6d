#pragma once
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class Collider2D;
class Rigidbody2D;

// The result of a ray cast. Tests false when nothing was hit.
struct RaycastHit2D {
    Ref<Collider2D> collider;
    Ref<Rigidbody2D> rigidbody; // empty for a collider without a body
    Vec2 point{0.0f, 0.0f};     // world units
    Vec2 normal{0.0f, 0.0f};    // surface normal at the point; minus the direction for a ray starting inside
    float distance = 0.0f;      // world units from the origin
    float fraction = 0.0f;      // distance / the ray's length

    explicit operator bool() const { return static_cast<bool>(collider); }
};

} // namespace engine
