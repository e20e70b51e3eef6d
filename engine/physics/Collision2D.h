#pragma once
#include <array>

#include "engine/core/Ref.h"
#include "engine/physics/ContactPoint2D.h"

namespace engine {

class Collider2D;
class Rigidbody2D;
class GameObject;
class Transform;

// What OnCollisionEnter2D receives: the first touch of two solid colliders, seen from one side.
// "collider" is the other side's, "otherCollider" the receiver's own.
struct Collision2D {
    Ref<Collider2D> collider;
    Ref<Collider2D> otherCollider;
    Ref<Rigidbody2D> rigidbody;      // the other side's body; empty for a collider without one
    Ref<Rigidbody2D> otherRigidbody; // the receiver's body; empty likewise
    // Velocity of the other side minus the receiver's (world units per second), taken when the
    // contact began, before the solver pushed the two apart.
    Vec2 relativeVelocity{0.0f, 0.0f};
    std::array<ContactPoint2D, 2> contacts{};
    int contactCount = 0;

    // The other side's object and transform; nullptr when its collider is gone.
    GameObject* gameObject() const;
    Transform* transform() const;
};

} // namespace engine
