/*
 * Holds a body's settings and motion, and passes them to its Box2D body while there is one.
 * OnEnable joins the physics world of the object's scene, but the body appears only at a later
 * sync, so most methods have two paths: with a body they act on it, without one they use stored
 * fields or the transform. Settings are stored in either case. Bad numbers are logged and then
 * replaced or ignored before they can reach Box2D. Angles and angular velocities are degrees to
 * callers and radians inside.
 */
#include "engine/physics/Rigidbody2D.h"

#include <cmath>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {
namespace {

constexpr float kMinMass = 0.0001f;

bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

std::string Who(const Component& c) {
    return "Rigidbody2D on '" + (c.gameObject() ? c.gameObject()->name() : std::string("?")) + "'";
}

// NaN, infinity and negatives all become 0: a drag of -2 is logged and stored as 0.
float NonNegative(float v, const char* what, const Component& c) {
    if (std::isfinite(v) && v >= 0.0f) return v;
    Log::Error(Who(c) + ": " + what + " must be a finite number ≥ 0; using 0");
    return 0.0f;
}

// The result is never 0, because AddForce divides by the mass; a mass of 0 becomes 0.0001.
float ValidMass(float m, const Component& c) {
    if (std::isfinite(m) && m > 0.0f) return m;
    Log::Error(Who(c) + ": mass must be above 0; using " + std::to_string(kMinMass));
    return kMinMass;
}

} // namespace

Rigidbody2D::~Rigidbody2D() {
    // Components are disabled before they are destroyed; this is only a safety net.
    if (world_) world_->RemoveRigidbody(*this, false);
}

void Rigidbody2D::OnEnable() {
    PhysicsSystem* system = PhysicsSystem::Instance();
    // With no physics system, or no world for the scene, the component stays out of the simulation
    // and its setters just store values.
    if (!system) return;
    if (PhysicsWorld* w = system->WorldFor(gameObject()->scene())) w->AddRigidbody(*this);
}

void Rigidbody2D::OnDisable() {
    if (world_) world_->RemoveRigidbody(*this);
}

// Without a body there is nothing to update yet; the new value simply stays in its field.
void Rigidbody2D::ApplySettings() {
    if (world_ && link_.body) world_->ApplyBodySettings(*this);
}

void Rigidbody2D::setBodyType(RigidbodyType2D type) {
    if (type == type_) return;
    type_ = type;
    ApplySettings();
}

void Rigidbody2D::setMass(float mass) {
    mass_ = ValidMass(mass, *this);
    if (world_ && link_.body) world_->ApplyMass(link_);
}

void Rigidbody2D::setDrag(float drag) {
    drag_ = NonNegative(drag, "drag", *this);
    if (link_.body) link_.body->SetLinearDamping(drag_);
}

void Rigidbody2D::setAngularDrag(float drag) {
    angularDrag_ = NonNegative(drag, "angular drag", *this);
    if (link_.body) link_.body->SetAngularDamping(angularDrag_);
}

void Rigidbody2D::setGravityScale(float scale) {
    if (!std::isfinite(scale)) {
        Log::Error(Who(*this) + ": gravity scale must be finite; unchanged");
        return;
    }
    gravityScale_ = scale;
    if (link_.body) link_.body->SetGravityScale(scale);
}

void Rigidbody2D::setSimulated(bool on) {
    if (on == simulated_) return;
    simulated_ = on;
    ApplySettings();
}

void Rigidbody2D::setFreezeRotation(bool on) {
    if (on == freezeRotation_) return;
    freezeRotation_ = on;
    ApplySettings();
}

Vec2 Rigidbody2D::velocity() const {
    if (!link_.body) return velocity_;
    b2Vec2 v = link_.body->GetLinearVelocity();
    return {v.x, v.y};
}

void Rigidbody2D::setVelocity(Vec2 v) {
    if (!Finite(v)) {
        Log::Error(Who(*this) + ": velocity must be finite; unchanged");
        return;
    }
    if (link_.body) {
        link_.body->SetLinearVelocity(b2Vec2(v.x, v.y));
        // While the body is driven towards a target, the link holds a saved velocity as well; left
        // alone, it would still carry the old value.
        if (link_.driving) link_.savedVelocity.Set(v.x, v.y);
    } else {
        velocity_ = v;
    }
}

// Both sources are in radians per second, so one conversion serves either: about 3.14 comes back
// as 180.
float Rigidbody2D::angularVelocity() const {
    return (link_.body ? link_.body->GetAngularVelocity() : angularVelocity_) * kRad2Deg;
}

void Rigidbody2D::setAngularVelocity(float degreesPerSecond) {
    if (!std::isfinite(degreesPerSecond)) {
        Log::Error(Who(*this) + ": angular velocity must be finite; unchanged");
        return;
    }
    // Frozen rotation turns the request into 0, with or without a body.
    float w = freezeRotation_ ? 0.0f : degreesPerSecond * kDeg2Rad;
    if (link_.body) {
        link_.body->SetAngularVelocity(w);
        if (link_.driving) link_.savedAngularVelocity = w;
    } else {
        angularVelocity_ = w;
    }
}

Vec2 Rigidbody2D::position() const {
    if (link_.body) {
        b2Vec2 p = link_.body->GetPosition();
        return {p.x, p.y};
    }
    Vec3 p = transform()->position();
    return {p.x, p.y};
}

float Rigidbody2D::rotation() const {
    if (link_.body) return link_.body->GetAngle() * kRad2Deg;
    // Takes the angle from where the object's up axis points in the plane. A quarter turn
    // anticlockwise sends (0, 1) to (-1, 0), and atan2(1, 0) gives 90. This path stays within -180
    // to 180, while a body's angle keeps counting past full turns.
    Vec3 ey = transform()->rotation() * Vec3(0.0f, 1.0f, 0.0f);
    return std::atan2(-ey.x, ey.y) * kRad2Deg;
}

Vec2 Rigidbody2D::worldCenterOfMass() const {
    if (!link_.body) return position();
    b2Vec2 c = link_.body->GetWorldCenter();
    return {c.x, c.y};
}

void Rigidbody2D::AddForce(Vec2 force, ForceMode2D mode) {
    if (!Finite(force)) {
        Log::Error(Who(*this) + ": AddForce needs a finite force; ignored");
        return;
    }
    // Checked before anything is stored, so a push given to a body that is not dynamic is dropped,
    // not kept for a later change of type. Before the body exists, an impulse of 6 on a mass of 2
    // adds 3 to the starting velocity, using the mass set at that moment.
    if (type_ != RigidbodyType2D::Dynamic) return;
    if (link_.body) {
        // The true wakes a sleeping body; Box2D would otherwise discard the push.
        if (mode == ForceMode2D::Impulse) link_.body->ApplyLinearImpulseToCenter(b2Vec2(force.x, force.y), true);
        else link_.body->ApplyForceToCenter(b2Vec2(force.x, force.y), true);
        return;
    }
    // No body yet: an impulse changes the starting velocity, a force waits for the body.
    if (mode == ForceMode2D::Impulse) velocity_ += force / mass_;
    else pendingForce_ += force;
}

void Rigidbody2D::AddTorque(float torque, ForceMode2D mode) {
    if (!std::isfinite(torque)) {
        Log::Error(Who(*this) + ": AddTorque needs a finite torque; ignored");
        return;
    }
    if (type_ != RigidbodyType2D::Dynamic) return;
    if (link_.body) {
        if (mode == ForceMode2D::Impulse) link_.body->ApplyAngularImpulse(torque, true);
        else link_.body->ApplyTorque(torque, true);
        return;
    }
    // Kept as an impulse, unlike the linear case: turning it into a velocity takes the rotational
    // inertia, which mass alone does not give.
    if (mode == ForceMode2D::Impulse) pendingAngularImpulse_ += torque;
    else pendingTorque_ += torque;
}

void Rigidbody2D::MovePosition(Vec2 p) {
    if (!Finite(p)) {
        Log::Error(Who(*this) + ": MovePosition needs a finite position; ignored");
        return;
    }
    // Without a body to drive, or with a static one, the object jumps there at once and keeps its
    // z.
    if (!link_.body || type_ == RigidbodyType2D::Static) {
        Vec3 now = transform()->position();
        transform()->setPosition({p.x, p.y, now.z});
        return;
    }
    // A drive target is a position and an angle together, so an angle already asked for is passed
    // on again. MovePosition to (3, 0) followed by MoveRotation(90) therefore ends with both, in
    // either order.
    world_->SetDriveTarget(link_, b2Vec2(p.x, p.y), link_.driving ? link_.driveAngle : link_.body->GetAngle());
}

void Rigidbody2D::MoveRotation(float degrees) {
    if (!std::isfinite(degrees)) {
        Log::Error(Who(*this) + ": MoveRotation needs a finite angle; ignored");
        return;
    }
    if (!link_.body || type_ == RigidbodyType2D::Static) {
        Vec3 e = transform()->eulerAngles();
        transform()->setEulerAngles({e.x, e.y, degrees});
        return;
    }
    world_->SetDriveTarget(link_, link_.driving ? link_.driveTarget : link_.body->GetPosition(), degrees * kDeg2Rad);
}

bool Rigidbody2D::IsAwake() const { return link_.body && link_.body->IsAwake(); }
void Rigidbody2D::WakeUp() {
    if (link_.body) link_.body->SetAwake(true);
}
void Rigidbody2D::Sleep() {
    // Box2D also zeroes the velocity and the gathered forces of a moving body it puts to sleep.
    if (link_.body) link_.body->SetAwake(false);
}

void Rigidbody2D::Reflect(FieldVisitor& v) {
    Component::Reflect(v);
    v("bodyType", type_);
    v("mass", mass_);
    v("drag", drag_);
    v("angularDrag", angularDrag_);
    v("gravityScale", gravityScale_);
    v("simulated", simulated_);
    v("freezeRotation", freezeRotation_);
    // Reading fills the fields directly, past the setters, so their checks are repeated below. A
    // bad gravity scale becomes 1 here, since the earlier value has already been overwritten.
    if (!v.reading()) return;
    mass_ = ValidMass(mass_, *this);
    drag_ = NonNegative(drag_, "drag", *this);
    angularDrag_ = NonNegative(angularDrag_, "angular drag", *this);
    if (!std::isfinite(gravityScale_)) gravityScale_ = 1.0f;
    ApplySettings();
}

} // namespace engine
