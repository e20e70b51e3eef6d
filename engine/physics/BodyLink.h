#pragma once
#include <box2d/b2_body.h>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Collider2D;
class GameObject;
class PhysicsWorld;
class Rigidbody2D;
class Transform;

// The tie between one b2Body and the scene object whose transform it follows: a Rigidbody2D's
// body, or the static body of a collider that has no Rigidbody2D above it. Keeps what is needed
// to see, without any lookup, whether code moved the transform since the body last wrote it.
class BodyLink {
public:
    static constexpr size_t kNoIndex = static_cast<size_t>(-1);

    // Read for every link at every step, so kept together at the front: the body and what was
    // last written from it; what lets a sync pass over a link at rest (the transform clock when
    // the link was last looked at in full, and whether something other than a transform — a
    // shape, a collider joining or leaving, a body setting — asks for a full look).
    b2Body* body = nullptr;
    Transform* transform = nullptr;   // the object's, which it keeps for life
    GameObject* seenParent = nullptr; // the parent as last read
    uint64_t syncedAt = 0;
    b2Vec2 writtenPosition{0.0f, 0.0f};
    float writtenAngle = 0.0f;
    bool dirty = true;
    bool frameMissed = false;    // the write-back found a new or moved parent, for the next sync
    bool collidersBelow = false; // some collider sits on an object below the body's
    bool fresh = true;           // not stepped yet: a code move is a plain placement
    bool writesBack = false;     // a body that moves in a step (not static, enabled)

    PhysicsWorld* world = nullptr;
    GameObject* object = nullptr;
    Rigidbody2D* rigidbody = nullptr;  // null for a collider's own static body
    std::vector<Collider2D*> colliders; // the colliders whose fixtures sit on the body
    size_t index = kNoIndex;            // place in the world's list

    // The transform's local values as last read or written by the world, and the frame they are
    // in (the parent's world matrix). Compared bit for bit; any difference means code moved the
    // object or something above it.
    Vec3 seenPosition{0.0f};
    Quat seenRotation{1.0f, 0.0f, 0.0f, 0.0f};
    Mat4 frame{1.0f};
    Mat4 frameInverse{1.0f};
    Quat frameRotation{1.0f, 0.0f, 0.0f, 0.0f};
    Quat frameRotationInverse{1.0f, 0.0f, 0.0f, 0.0f};
    float worldZ = 0.0f;
    bool frameChanged = false;    // the last sync found a new parent or a moved one
    bool rotationChanged = false; // the last sync found a rotation set by code
    // The part of the rotation that is not a turn about z (a mirror, for example); written back
    // unchanged around the body's angle.
    Quat restRotation{1.0f, 0.0f, 0.0f, 0.0f};

    // A kinematic body moved by code travels there by velocity during the next step.
    bool driving = false;
    b2Vec2 driveTarget{0.0f, 0.0f};
    float driveAngle = 0.0f;
    b2Vec2 savedVelocity{0.0f, 0.0f};
    float savedAngularVelocity = 0.0f;

    bool isDynamicOrKinematic() const { return body && body->GetType() != b2_staticBody; }
};

} // namespace engine
