#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/BodyLink.h"
#include "engine/physics/RigidbodyType2D.h"

namespace engine {

class PhysicsWorld;

// A 2D rigid body (a b2Body). Its object's transform follows the body after every physics step;
// a transform moved by code carries the body with it before the next step. A kinematic body
// travels there by velocity during the step, so what it touches is pushed and carried by
// friction and sees its true speed (relative velocity); a jump of more than 1 unit or 90° in one
// step, or any move before its first step, is a placement instead. A dynamic or static body is
// placed there (a dynamic one keeps its velocity). Colliders on this object and on objects below
// it without a body of their own make up its shape.
//
// Mass is set directly (kilograms), not derived from density; the rotational inertia follows
// the shape, scaled to that mass. Drag is Box2D's damping (per second). Values set before the
// body exists are kept and applied when it is made. A disabled Rigidbody2D acts as if absent.
class Rigidbody2D : public Component {
public:
    BP_TYPE_NAME("Rigidbody2D")
    ~Rigidbody2D() override;

    RigidbodyType2D bodyType() const { return type_; }
    void setBodyType(RigidbodyType2D type);
    bool isKinematic() const { return type_ == RigidbodyType2D::Kinematic; }
    // true: kinematic; false: dynamic.
    void setIsKinematic(bool on) { setBodyType(on ? RigidbodyType2D::Kinematic : RigidbodyType2D::Dynamic); }

    // Kilograms. Values ≤ 0 are logged and replaced by 0.0001.
    float mass() const { return mass_; }
    void setMass(float mass);
    // Linear and angular damping, per second (≥ 0).
    float drag() const { return drag_; }
    void setDrag(float drag);
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float drag);
    float gravityScale() const { return gravityScale_; }
    void setGravityScale(float scale);
    // false: the body and its colliders take no part in the simulation.
    bool simulated() const { return simulated_; }
    void setSimulated(bool on);
    bool freezeRotation() const { return freezeRotation_; }
    void setFreezeRotation(bool on);

    // World units per second.
    Vec2 velocity() const;
    void setVelocity(Vec2 v);
    // Degrees per second, counter-clockwise; always 0 while rotation is frozen.
    float angularVelocity() const;
    void setAngularVelocity(float degreesPerSecond);
    // The body's position (world units) and angle (degrees); the transform's while no body exists.
    Vec2 position() const;
    float rotation() const;
    Vec2 worldCenterOfMass() const;

    // Force (newtons) acting through the centre of mass during the next physics step only, or,
    // as an impulse, a change of momentum at once. No effect on kinematic and static bodies.
    void AddForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);
    void AddTorque(float torque, ForceMode2D mode = ForceMode2D::Force);
    // Moves the body to the position (world units) / angle (degrees) during the next step, by
    // velocity, so it pushes what is in its way. A static body is placed there at once.
    void MovePosition(Vec2 position);
    void MoveRotation(float degrees);

    bool IsAwake() const;
    void WakeUp();
    void Sleep();

    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    void ApplySettings();

    RigidbodyType2D type_ = RigidbodyType2D::Dynamic;
    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    float gravityScale_ = 1.0f;
    bool simulated_ = true;
    bool freezeRotation_ = false;

    // Kept until the body exists.
    Vec2 velocity_{0.0f, 0.0f};
    float angularVelocity_ = 0.0f; // radians per second
    Vec2 pendingForce_{0.0f, 0.0f};
    float pendingTorque_ = 0.0f;
    float pendingAngularImpulse_ = 0.0f;

    PhysicsWorld* world_ = nullptr;
    bool pending_ = false;
    BodyLink link_;
};

} // namespace engine
