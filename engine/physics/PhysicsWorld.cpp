/*
 * Keeps one Box2D world in step with the transforms of a scene's objects and turns its contacts
 * into messages. Components that join are queued; Sync makes their bodies and fixtures, carries
 * transform changes to the bodies and rebuilds shapes. Step syncs, drives kinematic bodies, runs
 * the solver, writes poses back to the transforms and then dispatches. The contact callbacks only
 * count touches per pair of colliders and queue events, because Box2D is locked while it steps;
 * Dispatch hands them out afterwards. The queries read the world as the last Sync left it.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/ConvexDecomposition.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody2D.h"

namespace engine {
namespace {

// A kinematic body moved further than this by code in one step is placed, not driven: a jump
// that large is a placement, and driving it would fling whatever lies on the way.
constexpr float kTeleportDistance = 1.0f;          // world units
// A quarter turn.
constexpr float kTeleportAngle = 1.57079633f;      // radians
constexpr float kPi = 3.14159265358979f;

// Fixtures carry their collider in the user data, set in BuildFixtures; bodies carry their
// BodyLink the same way.
Collider2D* ColliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }

// The turn about z of a rotation, read as the angle of its image of the y axis, so a mirrored
// object (turned 180° about y) gets the angle that goes with its mirrored shape.
float AngleOf(const Quat& q) {
    // A turn by θ about z takes the y axis to (-sin θ, cos θ), so atan2(-x, y) gives θ back: at
    // 90° the image is (-1, 0) and the result is atan2(1, 0). A half turn about y leaves the axis
    // where it was and gives 0.
    Vec3 ey = q * Vec3(0.0f, 1.0f, 0.0f);
    return std::atan2(-ey.x, ey.y);
}

// The components are in the order w, x, y, z, and a quaternion holds half the angle.
Quat TurnZ(float angle) { return Quat(std::cos(angle * 0.5f), 0.0f, 0.0f, std::sin(angle * 0.5f)); }

// Brings an angle difference into [-π, π], so a turn goes the short way round: 3.5 becomes about
// -2.78.
float WrapPi(float a) { return std::remainder(a, 2.0f * kPi); }

b2BodyType ToB2(RigidbodyType2D t) {
    switch (t) {
    case RigidbodyType2D::Kinematic: return b2_kinematicBody;
    case RigidbodyType2D::Static: return b2_staticBody;
    default: return b2_dynamicBody;
    }
}

// Takes the frame of the link's object (its parent's world matrix) when it has changed, or
// always when `force` is set; returns whether it had.
bool ReadFrame(BodyLink& link, bool force = false) {
    // A change of parent counts as a change of frame even when both parents have the same matrix.
    // The inverses are worked out here, once per change, because WriteBack needs them for each
    // body that moved.
    GameObject* parent = link.object->parent();
    bool changed = force || parent != link.seenParent;
    if (parent) {
        const Mat4& m = parent->transform().localToWorldMatrix();
        if (changed || m != link.frame) {
            changed = true;
            link.frame = m;
            link.frameInverse = glm::inverse(m);
            link.frameRotation = parent->transform().rotation();
            link.frameRotationInverse = glm::inverse(link.frameRotation);
        }
    } else if (changed) {
        // Without a parent, local values are world values, so the frame is the identity.
        link.frame = link.frameInverse = Mat4(1.0f);
        link.frameRotation = link.frameRotationInverse = Quat(1.0f, 0.0f, 0.0f, 0.0f);
    }
    link.seenParent = parent;
    return changed;
}

// The object's world position and rotation from its local values and the link's frame.
void WorldPose(const BodyLink& link, const Vec3& lp, const Quat& lq, Vec3& p, Quat& q) {
    if (link.seenParent) {
        p = Vec3(link.frame * Vec4(lp, 1.0f));
        q = link.frameRotation * lq;
    } else {
        p = lp;
        q = lq;
    }
}

// Starts the link's pose from its object's transform.
void InitPose(BodyLink& link, b2BodyDef& def) {
    // Fills both the link and the body definition, so the body starts exactly at the object's pose
    // and the next sync sees no move. `fresh` stays set until the first step, so that until then a
    // kinematic body is placed and not driven.
    Transform& t = link.object->transform();
    link.transform = &t;
    link.dirty = true;
    ReadFrame(link, true);
    link.seenPosition = t.localPosition();
    link.seenRotation = t.localRotation();
    Vec3 p;
    Quat q;
    WorldPose(link, link.seenPosition, link.seenRotation, p, q);
    float a = AngleOf(q);
    link.worldZ = p.z;
    // A body knows just one angle. What is left of the rotation once the turn about z is taken
    // off, such as a half turn about y that mirrors the object, is kept here, and WriteBack puts
    // the body's new angle in front of it.
    link.restRotation = TurnZ(-a) * q;
    link.rotationChanged = false;
    link.frameChanged = link.frameMissed = false;
    link.fresh = true;
    link.driving = false;
    def.position.Set(p.x, p.y);
    def.angle = a;
    // Remembered so that WriteBack can tell a body that has moved from one that still stands where
    // it was put.
    link.writtenPosition = def.position;
    link.writtenAngle = a;
}

bool HasBehaviours(const GameObject* g) {
    if (!g || !g->activeInHierarchy()) return false;
    for (auto& c : g->components())
        if (c->IsBehaviour() && !c->IsDestroyed()) return true;
    return false;
}

// Calls `f` for every Behaviour of an active object. Behaviours that are disabled get contact
// messages too (so one can switch itself on in response).
template <class F>
void ForEachBehaviour(GameObject* g, F&& f) {
    if (!HasBehaviours(g)) return;
    std::vector<std::shared_ptr<Component>> comps = g->components(); // callbacks may change the list
    for (auto& c : comps) {
        // An earlier callback may have switched the object off or destroyed a component, so both
        // are checked again before each call. The copied list holds shared pointers, which keep
        // the components in memory meanwhile.
        if (!g->activeInHierarchy()) return;
        if (c->IsDestroyed() || !c->IsBehaviour()) continue;
        f(static_cast<Behaviour&>(*c));
    }
}

GameObject* BodyObjectOf(const Collider2D& c, const BodyLink* link) {
    // A collider that is not attached has no link; its own object then stands in for the body's.
    return link ? link->object : c.gameObject();
}

} // namespace

// The world reports its contacts to this object, through BeginContact and EndContact.
PhysicsWorld::PhysicsWorld(Scene* scene, Vec2 gravity) : scene_(scene), world_(b2Vec2(gravity.x, gravity.y)) {
    world_.SetContactListener(this);
}

// Components can outlive the world, so each pointer they hold into it is cleared here, for
// attached and for queued ones alike. The Box2D bodies and fixtures are not destroyed one by one;
// they go with world_.
PhysicsWorld::~PhysicsWorld() {
    for (BodyLink* link : links_) {
        for (Collider2D* c : link->colliders) {
            c->fixtures_.clear();
            c->link_ = nullptr;
            c->chain_.clear();
            c->world_ = nullptr;
        }
        link->colliders.clear();
        if (link->rigidbody) link->rigidbody->world_ = nullptr;
        link->body = nullptr;
        link->index = BodyLink::kNoIndex;
        link->driving = false;
    }
    for (Rigidbody2D* rb : pendingBodies_) {
        rb->pending_ = false;
        rb->world_ = nullptr;
    }
    for (Collider2D* c : pendingColliders_) {
        c->pending_ = false;
        c->world_ = nullptr;
    }
    world_.SetContactListener(nullptr);
}

// ---- components joining and leaving ----

void PhysicsWorld::AddRigidbody(Rigidbody2D& rb) {
    // Adding a component twice does nothing. The body itself is made later, in Sync or when a
    // collider below it is attached.
    if (rb.world_) return;
    rb.world_ = this;
    rb.pending_ = true;
    pendingBodies_.push_back(&rb);
    // The new body may lie between a collider and the body it hangs on now, so the next Sync looks
    // up the nearest body of each attached collider again.
    resolveAll_ = true;
}

void PhysicsWorld::AddCollider(Collider2D& c) {
    if (c.world_) return;
    c.world_ = this;
    c.pending_ = true;
    pendingColliders_.push_back(&c);
}

void PhysicsWorld::RemoveRigidbody(Rigidbody2D& rb, bool notify) {
    if (rb.pending_) {
        // A queued body has no Box2D body yet, so taking it out of the queue is all there is to
        // undo.
        pendingBodies_.erase(std::find(pendingBodies_.begin(), pendingBodies_.end(), &rb));
        rb.pending_ = false;
        rb.world_ = nullptr;
        return;
    }
    BodyLink& link = rb.link_;
    if (!link.body) {
        rb.world_ = nullptr;
        return;
    }
    // Box2D allows no body to be destroyed while it is stepping. The component keeps its link and
    // its world in that case.
    if (world_.IsLocked()) {
        Log::Error("Rigidbody2D on '" + rb.gameObject()->name() + "' removed during a physics step; ignored");
        return;
    }
    // Saved before the body goes, so that CreateBody can start the next one with the same
    // velocities.
    b2Vec2 v = link.body->GetLinearVelocity();
    rb.velocity_ = {v.x, v.y};
    rb.angularVelocity_ = link.body->GetAngularVelocity();
    std::vector<Collider2D*> colliders = link.colliders;
    // Colliders that stay on go to the next body above (or a static one) and keep their touches.
    for (Collider2D* c : colliders) c->relinking_ = c->isActiveAndEnabled();
    // Destroying the body makes Box2D call EndContact for each touching contact, which reads
    // relinking_. The flags must therefore be set before this line and cleared after it.
    world_.DestroyBody(link.body);
    link.body = nullptr;
    link.colliders.clear();
    for (Collider2D* c : colliders) {
        c->fixtures_.clear();
        c->link_ = nullptr;
        c->chain_.clear();
        if (c->relinking_) {
            // The collider keeps its world_ and waits in the queue; the next Sync attaches it to
            // whatever body is then nearest.
            c->relinking_ = false;
            c->pending_ = true;
            pendingColliders_.push_back(c);
        } else {
            EndPairsOf(*c);
        }
    }
    RemoveLink(link);
    rb.world_ = nullptr;
    // During a Sync the events wait, as Sync dispatches them itself once its lists are in order.
    if (notify && !syncing_) Dispatch();
}

void PhysicsWorld::RemoveCollider(Collider2D& c, bool notify) {
    if (c.pending_) {
        pendingColliders_.erase(std::find(pendingColliders_.begin(), pendingColliders_.end(), &c));
        c.pending_ = false;
        c.world_ = nullptr;
        return;
    }
    if (world_.IsLocked()) {
        Log::Error("collider on '" + c.gameObject()->name() + "' removed during a physics step; ignored");
        return;
    }
    // Not relinking: the touches of this collider end now, and triggers that were told of an enter
    // get their exit.
    Detach(c, false);
    c.world_ = nullptr;
    if (!notify) {
        // Without notice, events that name the collider must not be delivered, as their pointers
        // to it would be used then. Only the part from nextEvent_ on is searched: what lies before
        // has been taken already, and erasing behind the index leaves it valid.
        events_.erase(std::remove_if(events_.begin() + static_cast<long>(nextEvent_), events_.end(),
                                     [&](const Event& e) { return e.a == &c || e.b == &c; }),
                      events_.end());
        return;
    }
    if (!syncing_) Dispatch();
}

void PhysicsWorld::CreateBody(Rigidbody2D& rb) {
    BodyLink& link = rb.link_;
    link.world = this;
    link.object = rb.gameObject();
    // The link lives inside the component, so the address stored in the body's user data holds as
    // long as the component does.
    link.rigidbody = &rb;
    link.colliders.clear();
    b2BodyDef def;
    InitPose(link, def);
    def.type = ToB2(rb.type_);
    def.linearVelocity.Set(rb.velocity_.x, rb.velocity_.y);
    def.angularVelocity = rb.freezeRotation_ ? 0.0f : rb.angularVelocity_;
    def.linearDamping = rb.drag_;
    def.angularDamping = rb.angularDrag_;
    def.gravityScale = rb.gravityScale_;
    def.fixedRotation = rb.freezeRotation_;
    def.enabled = rb.simulated_;
    def.userData.pointer = reinterpret_cast<uintptr_t>(&link);
    link.body = world_.CreateBody(&def);
    // Static and disabled bodies are not moved by the solver, so Step need not write their poses
    // to the transforms.
    link.writesBack = def.type != b2_staticBody && def.enabled;
    rb.pending_ = false;
    AddLink(link);
    ApplyMass(link);
    resolveAll_ = true;
    // Forces given before the body existed wait for the end of Sync, when the colliders are
    // attached and the inertia is known.
    created_.push_back(&rb);
}

void PhysicsWorld::AddLink(BodyLink& link) {
    link.index = links_.size();
    links_.push_back(&link);
}

void PhysicsWorld::RemoveLink(BodyLink& link) {
    // The last link takes the freed place, so removal costs the same for any number of links:
    // taking A from [A, B, C] leaves [C, B] with C at index 0. The order of links_ is therefore
    // not fixed, and a loop over it must not remove links.
    if (link.index == BodyLink::kNoIndex) return;
    BodyLink* last = links_.back();
    links_[link.index] = last;
    last->index = link.index;
    links_.pop_back();
    link.index = BodyLink::kNoIndex;
    if (link.driving) {
        driven_.erase(std::remove(driven_.begin(), driven_.end(), &link), driven_.end());
        link.driving = false;
    }
}

Rigidbody2D* PhysicsWorld::NearestBody(const Collider2D& c) const {
    // Starts at the collider's own object and goes up to the root. Bodies still queued in this
    // world count too, which is why Attach may have to create the one it finds.
    for (const GameObject* g = c.gameObject(); g; g = g->parent())
        for (auto& comp : g->components()) {
            auto* rb = dynamic_cast<Rigidbody2D*>(comp.get());
            if (rb && rb->world_ == this && rb->enabled() && !rb->IsDestroyed()) return rb;
        }
    return nullptr;
}

void PhysicsWorld::Attach(Collider2D& c) {
    Rigidbody2D* rb = NearestBody(c);
    BodyLink* link;
    if (rb) {
        if (!rb->link_.body) {
            // Out of the queue first, or its entry would stay behind for a body that already
            // exists.
            if (rb->pending_) pendingBodies_.erase(std::find(pendingBodies_.begin(), pendingBodies_.end(), rb));
            CreateBody(*rb);
        }
        link = &rb->link_;
    } else {
        // With no body above it, the collider gets a static body of its own, whose link is part of
        // the collider and is destroyed with it in Detach.
        link = &c.staticLink_;
        link->world = this;
        link->object = c.gameObject();
        link->rigidbody = nullptr;
        link->colliders.clear();
        b2BodyDef def;
        InitPose(*link, def);
        def.type = b2_staticBody;
        def.userData.pointer = reinterpret_cast<uintptr_t>(link);
        link->body = world_.CreateBody(&def);
        link->writesBack = false;
        AddLink(*link);
    }
    c.link_ = link;
    link->colliders.push_back(&c);
    link->dirty = true;
    c.chain_.clear();
    // Records the parents between the collider and its body, so that ChainIntact can notice a move
    // in the hierarchy. With the body on A and the collider on C under B under A, the chain is [B,
    // A]. It is empty for a collider on the body's own object, and without a body it runs to the
    // root.
    for (GameObject* g = c.gameObject() == link->object && rb ? nullptr : c.gameObject()->parent(); g; g = g->parent()) {
        c.chain_.push_back(g);
        if (rb && g == link->object) break;
    }
    // The fixtures do not exist yet, so the shape must be built even if the map equals the one
    // used last time.
    c.shapeDirty_ = true;
    SyncCollider(*link, c);
}

void PhysicsWorld::Detach(Collider2D& c, bool relinking) {
    BodyLink* link = c.link_;
    if (!link) return;
    // DestroyFixture reports ended contacts through EndContact at once; the flag decides there
    // whether the touches linger or end.
    c.relinking_ = relinking;
    DestroyFixtures(c);
    c.relinking_ = false;
    if (!relinking) EndPairsOf(c);
    link->colliders.erase(std::remove(link->colliders.begin(), link->colliders.end(), &c), link->colliders.end());
    // The collider may have been the last one below the body, so collidersBelow has to be worked
    // out again.
    link->dirty = true;
    c.link_ = nullptr;
    c.chain_.clear();
    if (link == &c.staticLink_) {
        world_.DestroyBody(link->body);
        link->body = nullptr;
        RemoveLink(*link);
    } else {
        // Box2D recomputes the mass from the remaining shapes when a fixture goes; this puts the
        // set mass back.
        ApplyMass(*link);
    }
}

void PhysicsWorld::DestroyFixtures(Collider2D& c) {
    if (c.link_ && c.link_->body)
        for (b2Fixture* f : c.fixtures_) c.link_->body->DestroyFixture(f);
    c.fixtures_.clear();
}

bool PhysicsWorld::ChainIntact(const Collider2D& c) const {
    // Compares today's parents with those recorded at Attach. With a body the walk ends at the
    // body's object, and what happens above it is the link's concern. Without one the walk must
    // also end at the root, so that putting the old root under a new parent is noticed.
    const GameObject* g = c.gameObject()->parent();
    for (const GameObject* expected : c.chain_) {
        if (g != expected) return false;
        g = g->parent();
    }
    return c.link_->rigidbody || g == nullptr;
}

// ---- settings ----

void PhysicsWorld::ApplyBodySettings(Rigidbody2D& rb) {
    b2Body* b = rb.link_.body;
    if (!b) return;
    if (world_.IsLocked()) {
        Log::Error("Rigidbody2D on '" + rb.gameObject()->name() + "' changed during a physics step; ignored");
        return;
    }
    rb.link_.dirty = true;
    b->SetType(ToB2(rb.type_));
    b->SetLinearDamping(rb.drag_);
    b->SetAngularDamping(rb.angularDrag_);
    b->SetGravityScale(rb.gravityScale_);
    b->SetFixedRotation(rb.freezeRotation_);
    b->SetEnabled(rb.simulated_);
    // Follows the type and the enabled state just set, so that Step stops or starts writing this
    // body's pose.
    rb.link_.writesBack = b->GetType() != b2_staticBody && b->IsEnabled();
    // Last, because a change of type or of fixed rotation makes Box2D take the mass from the
    // shapes again.
    ApplyMass(rb.link_);
    // Disabling a body or changing its type destroys its contacts, which may have queued exits.
    if (!syncing_) Dispatch();
}

void PhysicsWorld::ApplyMass(BodyLink& link) {
    if (!link.body || !link.rigidbody || link.body->GetType() != b2_dynamicBody) return;
    b2Body* b = link.body;
    // Every fixture has density 1, so Box2D's mass is the area; keep its centre and the shape
    // of its inertia, scaled to the mass that was set.
    b->ResetMassData();
    b2MassData area;
    b->GetMassData(&area);
    b2MassData md;
    md.mass = link.rigidbody->mass_;
    if (area.mass > 0.0f) {
        // Box2D gives and takes inertia about the body's origin, while scaling by mass belongs to
        // the inertia about the centre. So mass·c² is taken off, the rest scaled, and the new
        // mass·c² added. A 2×2 box centred at (1, 0) has area 4 and I = 6.67; at mass 2 this gives
        // (6.67 - 4)·0.5 + 2 = 3.33.
        float c2 = b2Dot(area.center, area.center);
        md.center = area.center;
        md.I = (area.I - area.mass * c2) * (md.mass / area.mass) + md.mass * c2;
    } else {
        // No fixtures, so no shape to take an inertia from: with 0 the body has its mass but does
        // not answer to torque.
        md.center.SetZero();
        md.I = 0.0f;
    }
    b->SetMassData(&md);
}

void PhysicsWorld::ApplyMaterial(Collider2D& c) {
    c.materialVersion_ = c.material_ ? c.material_->version() : 0;
    if (c.fixtures_.empty()) return;
    float friction = c.friction(), restitution = c.bounciness();
    for (b2Fixture* f : c.fixtures_) {
        f->SetFriction(friction);
        f->SetRestitution(restitution);
    }
    // A contact mixes friction and restitution when it is made and keeps the result, so the ones
    // that exist must be told to mix again.
    for (b2ContactEdge* ce = c.link_->body->GetContactList(); ce; ce = ce->next) {
        b2Contact* k = ce->contact;
        if (ColliderOf(k->GetFixtureA()) == &c || ColliderOf(k->GetFixtureB()) == &c) {
            k->ResetFriction();
            k->ResetRestitution();
        }
    }
}

void PhysicsWorld::SetDriveTarget(BodyLink& link, b2Vec2 position, float angle) {
    // Stores the target until Step turns it into velocities. A second call before then replaces
    // the target without listing the link twice.
    link.driveTarget = position;
    link.driveAngle = angle;
    link.driving = true;
    if (std::find(driven_.begin(), driven_.end(), &link) == driven_.end()) driven_.push_back(&link);
}

// ---- shapes ----

void PhysicsWorld::BuildFixtures(Collider2D& c, const Affine2& map) {
    struct Built {
        bool circle;
        b2CircleShape circleShape;
        b2PolygonShape polygon;
    };
    // Kept between calls so that rebuilding shapes does not allocate each time; it is emptied
    // first, as it still holds the last collider's pieces.
    static thread_local std::vector<Built> built;
    built.clear();
    for (const Collider2D::LocalShape& s : c.localShapes()) {
        Built b{};
        b.circle = s.circle;
        if (s.circle) {
            Vec2 center = map.Apply(s.center);
            // Box2D has no ellipses, so a circle under uneven scale takes the larger one: radius
            // 0.5 at scale (2, 3) becomes 1.5.
            float r = s.radius * map.MaxAxisScale();
            // The negated test drops a NaN radius along with those too small to use.
            if (!(r > 1e-6f) || !std::isfinite(center.x) || !std::isfinite(center.y)) continue;
            b.circleShape.m_p.Set(center.x, center.y);
            b.circleShape.m_radius = r;
        } else {
            Vec2 pts[ConvexDecomposition::kMaxVertices], hull[ConvexDecomposition::kMaxVertices];
            for (int i = 0; i < s.count; ++i) pts[i] = map.Apply(s.points[i]);
            // Taking the hull again after the map puts the points in a proper order even when the
            // map mirrors them, and drops points that the scale has pushed together.
            int n = ConvexDecomposition::Hull(pts, s.count, 0.5f * b2_linearSlop, hull);
            if (n == 0) continue; // too small or flat at this scale
            b2Vec2 v[ConvexDecomposition::kMaxVertices];
            for (int i = 0; i < n; ++i) v[i].Set(hull[i].x, hull[i].y);
            b.polygon.Set(v, n);
        }
        built.push_back(b);
    }
    b2Body* body = c.link_->body;
    // Shapes can be changed in place only if the number of pieces and the kind of each one match;
    // a change of trigger state always needs new fixtures.
    bool inPlace = !c.sensorChanged_ && !built.empty() && c.fixtures_.size() == built.size();
    for (size_t i = 0; inPlace && i < built.size(); ++i)
        inPlace = (c.fixtures_[i]->GetType() == b2Shape::e_circle) == built[i].circle;
    if (inPlace) {
        // Same pieces, new geometry: change the shapes where they are, so contacts (and their
        // warm starting) carry on.
        for (size_t i = 0; i < built.size(); ++i) {
            b2Shape* shape = c.fixtures_[i]->GetShape();
            if (built[i].circle) {
                auto* cs = static_cast<b2CircleShape*>(shape);
                cs->m_p = built[i].circleShape.m_p;
                cs->m_radius = built[i].circleShape.m_radius;
            } else {
                *static_cast<b2PolygonShape*>(shape) = built[i].polygon;
            }
        }
        body->SetTransform(body->GetPosition(), body->GetAngle()); // refresh the broad-phase boxes
    } else {
        // A pair notes whether it is a trigger when it begins, so a collider that switched must
        // end its old touches and begin new ones. In other rebuilds the touches linger and carry
        // on if they are found again in the next step.
        bool relink = !c.sensorChanged_;
        c.relinking_ = relink;
        DestroyFixtures(c);
        c.relinking_ = false;
        if (!relink) EndPairsOf(c);
        for (const Built& b : built) {
            b2FixtureDef fd;
            fd.shape = b.circle ? static_cast<const b2Shape*>(&b.circleShape) : &b.polygon;
            // Density 1 makes Box2D's mass equal the area, which ApplyMass relies on.
            fd.density = 1.0f;
            fd.friction = c.friction();
            fd.restitution = c.bounciness();
            fd.isSensor = c.isTrigger_;
            fd.userData.pointer = reinterpret_cast<uintptr_t>(&c);
            c.fixtures_.push_back(body->CreateFixture(&fd));
        }
    }
    // A static body is not simulated, so waking it would do nothing; bodies that rest on it must
    // be woken, or they would sleep on where the shape used to be.
    if (body->GetType() == b2_staticBody) WakeAround(body);
    else body->SetAwake(true);
    c.builtMap_ = map;
    c.shapeDirty_ = false;
    c.sensorChanged_ = false;
    c.materialVersion_ = c.material_ ? c.material_->version() : 0;
    ApplyMass(*c.link_);
}

void PhysicsWorld::WakeAround(b2Body* body) {
    // The contacts name the bodies touched so far, and the box query finds those near the new
    // place. A disabled body has no boxes in the broad phase, so it is not asked for them.
    for (b2ContactEdge* ce = body->GetContactList(); ce; ce = ce->next) ce->other->SetAwake(true);
    struct Waker : b2QueryCallback {
        bool ReportFixture(b2Fixture* f) override {
            f->GetBody()->SetAwake(true);
            return true;
        }
    } waker;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
        if (body->IsEnabled()) world_.QueryAABB(&waker, f->GetAABB(0));
}

// ---- sync ----

void PhysicsWorld::Sync() {
    // Neither a call from within a sync nor one from a contact callback may go on, since both
    // would change lists that are in use.
    if (syncing_ || world_.IsLocked()) return;
    syncing_ = true;
    while (!pendingBodies_.empty()) {
        std::vector<Rigidbody2D*> bodies;
        // Swapped out first, so the loop walks a list that nothing else adds to or erases from.
        bodies.swap(pendingBodies_);
        for (Rigidbody2D* rb : bodies)
            if (rb->pending_) CreateBody(*rb);
    }
    // Runs once all queued bodies exist. Colliders whose nearest body is now another one are noted
    // and moved further down, as moving them here would change the lists being walked.
    if (resolveAll_) {
        resolveAll_ = false;
        for (BodyLink* link : links_)
            for (Collider2D* c : link->colliders)
                if (NearestBody(*c) != link->rigidbody) reattach_.push_back(c);
    }
    if (!pendingColliders_.empty()) {
        std::vector<Collider2D*> colliders;
        colliders.swap(pendingColliders_);
        for (Collider2D* c : colliders) {
            // The entry may have been dealt with since it was queued; the flag tells.
            if (!c->pending_) continue;
            c->pending_ = false;
            Attach(*c);
        }
    }
    // Materials rarely change in place: look at each collider's only when one has.
    const unsigned materialChanges = PhysicsMaterial2D::changeCount();
    checkMaterials_ = materialChanges != seenMaterialChanges_;
    seenMaterialChanges_ = materialChanges;
    // Nothing below writes a transform, so one reading of the clock serves every link.
    const uint64_t now = Transform::poseClock();
    for (size_t i = 0; i < links_.size(); ++i) {
        BodyLink& link = *links_[i];
        // The usual case for a still scene: nothing to read, compare or rebuild. When some
        // material has changed, each link gets the full look, because stamps say nothing about
        // materials.
        if (!checkMaterials_ && AtRest(link)) continue;
        if (link.dirty) {
            link.dirty = false;
            link.collidersBelow =
                std::any_of(link.colliders.begin(), link.colliders.end(),
                            [&](const Collider2D* c) { return c->gameObject() != link.object; });
        }
        // Taken before the transforms are read, so a later change carries a newer stamp and is
        // seen next time.
        link.syncedAt = now;
        SyncLink(link);
        for (Collider2D* c : link.colliders) SyncCollider(link, *c);
    }
    // Outside the loop above, SyncCollider is to look at the material without relying on the
    // shared count.
    checkMaterials_ = true;
    for (Collider2D* c : reattach_) {
        // Its link may have gone since it was noted.
        if (!c->link_) continue;
        // Relinking keeps the touches alive until the next step has had a chance to find them
        // again.
        Detach(*c, true);
        Attach(*c);
    }
    reattach_.clear();
    if (!strayed_.empty()) {
        // Objects moved to another scene (DontDestroyOnLoad) leave this world for that one.
        std::vector<BodyLink*> strayed;
        strayed.swap(strayed_);
        PhysicsSystem* system = PhysicsSystem::Instance();
        for (BodyLink* link : strayed) {
            if (link->index == BodyLink::kNoIndex) continue;
            PhysicsWorld* there = system ? system->WorldFor(link->object->scene()) : nullptr;
            // Copied because RemoveCollider takes each collider out of the link's own list.
            std::vector<Collider2D*> colliders = link->colliders;
            Rigidbody2D* rb = link->rigidbody;
            // Colliders go before their body; otherwise RemoveRigidbody would queue the ones still
            // enabled in this world again.
            for (Collider2D* c : colliders) RemoveCollider(*c);
            if (rb) RemoveRigidbody(*rb);
            if (!there) continue;
            if (rb) there->AddRigidbody(*rb);
            for (Collider2D* c : colliders) there->AddCollider(*c);
        }
    }
    for (Rigidbody2D* rb : created_) {
        b2Body* b = rb->link_.body;
        if (!b) continue;
        // Only now do the bodies have their colliders and inertia. An angular impulse acts through
        // the inverse inertia at once, so on a body without shapes it would be lost.
        if (rb->pendingForce_ != Vec2(0.0f)) b->ApplyForceToCenter(b2Vec2(rb->pendingForce_.x, rb->pendingForce_.y), true);
        if (rb->pendingTorque_ != 0.0f) b->ApplyTorque(rb->pendingTorque_, true);
        if (rb->pendingAngularImpulse_ != 0.0f) b->ApplyAngularImpulse(rb->pendingAngularImpulse_, true);
        rb->pendingForce_ = Vec2(0.0f);
        rb->pendingTorque_ = rb->pendingAngularImpulse_ = 0.0f;
    }
    created_.clear();
    // Cleared before the dispatch, so that callbacks may query, add or remove components and start
    // a sync of their own.
    syncing_ = false;
    Dispatch();
}

bool PhysicsWorld::ChainAtRest(const BodyLink& link) {
    // Stamps are readings of one shared clock. A transform stamped no later than the link's last
    // sync has not changed since, so neither it nor its parents need to be compared value by
    // value.
    if (link.dirty || link.frameMissed || link.transform->poseStamp() > link.syncedAt) return false;
    // Its own stamp unchanged, the object still has the parent last seen.
    return !link.seenParent || LatestStampFrom(link.seenParent) <= link.syncedAt;
}

uint64_t PhysicsWorld::LatestStampFrom(const GameObject* g) {
    // Most links share a parent (the chapter's object), and nothing moves while a sync walks
    // them: one walk up serves them all.
    const uint64_t clock = Transform::poseClock();
    // The clock is part of the key: once any pose gets a newer stamp, the remembered answer no
    // longer applies.
    if (g == chainMemo_.from && clock == chainMemo_.clock) return chainMemo_.latest;
    uint64_t latest = 0;
    for (const GameObject* a = g; a; a = a->parent())
        latest = std::max(latest, a->transform().poseStamp());
    chainMemo_ = {g, clock, latest};
    return latest;
}

bool PhysicsWorld::AtRest(BodyLink& link) {
    if (!ChainAtRest(link)) return false;
    if (link.collidersBelow) {
        // Such a collider may have moved on its own.
        for (const Collider2D* c : link.colliders) {
            // Walks from the collider up to the body's object, which ChainAtRest has covered.
            // Reaching the root first means the collider was moved out from under it, and that
            // calls for the full look.
            for (const GameObject* g = c->gameObject(); g != link.object; g = g->parent())
                if (!g || g->transform().poseStamp() > link.syncedAt) return false;
        }
    }
    // What a full look would have found.
    link.frameChanged = false;
    link.rotationChanged = false;
    return true;
}

void PhysicsWorld::SyncLink(BodyLink& link) {
    GameObject* g = link.object;
    // The link is moved to its new world after the loop, since removing it here would change
    // links_ under Sync.
    if (g->scene() != scene_) {
        strayed_.push_back(&link);
        return;
    }
    Transform& t = g->transform();
    // A frame that WriteBack had to read on its own counts as changed now, although ReadFrame
    // finds nothing new, as the colliders have not been looked at under it.
    link.frameChanged = ReadFrame(link) || link.frameMissed;
    link.frameMissed = false;
    link.rotationChanged = false;
    const Vec3& lp = t.localPosition();
    const Quat& lq = t.localRotation();
    // WriteBack records what it wrote as seen, so the body's own motion does not come back here as
    // a move made by code. The comparison is exact: any other value was set from outside.
    const bool moved = link.frameChanged || lp != link.seenPosition;
    const bool turned = link.frameChanged || !(lq == link.seenRotation);
    if (!moved && !turned) return;
    link.seenPosition = lp;
    Vec3 p;
    Quat q;
    WorldPose(link, lp, lq, p, q);
    link.worldZ = p.z;

    b2Body* b = link.body;
    float angle = b->GetAngle();
    if (turned) {
        angle = AngleOf(q);
        link.restRotation = TurnZ(-angle) * q;
        link.seenRotation = lq;
        link.rotationChanged = true;
    }
    const b2Vec2 pos(p.x, p.y);
    const b2BodyType type = b->GetType();
    // A kinematic body that has been stepped is driven, so that it pushes what it meets on its
    // way. One unit and a quarter turn still count as driving; 1.5 units is a jump and falls
    // through to the placement.
    if (type == b2_kinematicBody && !link.fresh) {
        b2Vec2 d = pos - b->GetPosition();
        float da = WrapPi(angle - b->GetAngle());
        if (d.Length() <= kTeleportDistance && std::fabs(da) <= kTeleportAngle) {
            SetDriveTarget(link, pos, angle);
            return;
        }
    }
    if (link.driving) link.driving = false; // a placement replaces a pending drive
    b->SetTransform(pos, angle);
    // Noted as written, so WriteBack leaves the transform alone unless the solver moves the body
    // from here.
    link.writtenPosition = pos;
    link.writtenAngle = angle;
    // SetTransform does not wake anything, and a sleeping body would hang in the air at its new
    // place.
    if (type == b2_dynamicBody) b->SetAwake(true);
    else WakeAround(b);
}

void PhysicsWorld::SyncCollider(BodyLink& link, Collider2D& c) {
    if (checkMaterials_ && c.material_ && c.material_->version() != c.materialVersion_) ApplyMaterial(c);
    GameObject* g = c.gameObject();
    const bool own = g == link.object;
    // A collider on the object of its own rigidbody has no chain to check. Others that were moved
    // to another parent are noted for Sync to attach afresh, and the shape is left until then.
    if ((!own || !link.rigidbody) && !ChainIntact(c)) {
        if (std::find(reattach_.begin(), reattach_.end(), &c) == reattach_.end()) reattach_.push_back(&c);
        return;
    }
    Transform& t = g->transform();
    Affine2 map;
    if (own) {
        // Only the scale, the frame or a rotation set by code can change an own shape.
        const Vec3& s = t.localScale();
        if (!c.shapeDirty_ && !link.frameChanged && !link.rotationChanged && s == c.seenScale_) return;
        c.seenScale_ = s;
        Affine2 w;
        float angle;
        if (!link.seenParent) {
            const Quat& q = t.localRotation();
            glm::mat3 m = glm::mat3_cast(q);
            // The columns of the rotation times the scale are the object's axes in the world. The
            // position is left out because the body sits at the object's own origin.
            w = {m[0][0] * s.x, m[0][1] * s.x, m[1][0] * s.y, m[1][1] * s.y, 0.0f, 0.0f};
            angle = AngleOf(q);
        } else {
            w = Affine2::FromMatrix(t.localToWorldMatrix());
            w.tx = w.ty = 0.0f;
            angle = AngleOf(t.rotation());
        }
        // Takes the body's turn off the world axes, which leaves scale and mirroring for the
        // shape. An object turned by 90° with scale (2, 3) gives plain scale (2, 3); one turned
        // 180° about y has angle 0 and gives (-2, 3).
        map = Affine2::InverseRigid({0.0f, 0.0f}, angle) * w;
    } else {
        const Transform& bt = link.object->transform();
        const Vec3 bp = bt.position();
        const Quat bq = bt.rotation();
        const Affine2 w = Affine2::FromMatrix(t.localToWorldMatrix());
        const Vec2 bp2(bp.x, bp.y);
        // Bitwise comparison: a resting piece's inputs repeat exactly, and anything else recomputes.
        if (c.mapInputsValid_ && std::memcmp(&bp2, &c.mapBodyPosition_, sizeof bp2) == 0 &&
            std::memcmp(&bq, &c.mapBodyRotation_, sizeof bq) == 0 && std::memcmp(&w, &c.mapWorld_, sizeof w) == 0) {
            map = c.mapResult_;
        } else {
            // A collider below the body also keeps its offset, so here the body's position is
            // taken off along with its turn.
            map = Affine2::InverseRigid(bp2, AngleOf(bq)) * w;
            c.mapInputsValid_ = true;
            c.mapBodyPosition_ = bp2;
            c.mapBodyRotation_ = bq;
            c.mapWorld_ = w;
            c.mapResult_ = map;
        }
    }
    // A small tolerance, so rounding in the matrices of a moving body does not rebuild its shapes
    // at each sync.
    if (!c.shapeDirty_ && map.NearlyEquals(c.builtMap_)) return;
    BuildFixtures(c, map);
}

void PhysicsWorld::WriteBack(BodyLink& link) {
    const b2Vec2 bp = link.body->GetPosition();
    const float a = link.body->GetAngle();
    // A body that sleeps or stands still costs nothing here, and its transform gets no new stamp.
    if (bp == link.writtenPosition && a == link.writtenAngle) return;
    // A link at rest but for its body's motion stays at rest: the next sync would find only
    // what is written here. (Shapes below the body would have their maps worked out again.)
    const bool chainAtRest = ChainAtRest(link);
    const bool keepAtRest = !link.collidersBelow && chainAtRest;
    Transform& t = *link.transform;
    // The body's angle replaces just the turn about z; tilt and mirroring come back from
    // restRotation.
    const Quat q = TurnZ(a) * link.restRotation;
    // Messages sent during the sync may have moved or changed the parent since it was read; a
    // chain whose stamps are no later than that reading still has the frame it gave.
    if (!chainAtRest && ReadFrame(link)) link.frameMissed = true;
    if (link.seenParent) {
        // The body has no depth, so the world z last read goes back in before the point is taken
        // into the parent's frame.
        t.setLocalPosition(Vec3(link.frameInverse * Vec4(bp.x, bp.y, link.worldZ, 1.0f)));
        t.setLocalRotation(link.frameRotationInverse * q);
    } else {
        t.setLocalPosition({bp.x, bp.y, t.localPosition().z});
        t.setLocalRotation(q);
    }
    // Read back instead of taken from the values passed in, so the next sync compares with exactly
    // what the transform holds.
    link.seenPosition = t.localPosition();
    link.seenRotation = t.localRotation();
    link.writtenPosition = bp;
    link.writtenAngle = a;
    // Writing has given the transform a newer stamp. Moving syncedAt past it keeps the next sync
    // from taking this write for a change.
    if (keepAtRest && !link.frameMissed) link.syncedAt = Transform::poseClock();
}

void PhysicsWorld::Step(float dt, int velocityIterations, int positionIterations) {
    Sync();
    const float inv = 1.0f / dt;
    for (BodyLink* link : driven_) {
        if (!link->driving) continue;
        b2Body* b = link->body;
        link->savedVelocity = b->GetLinearVelocity();
        link->savedAngularVelocity = b->GetAngularVelocity();
        // The velocity that covers the remaining way in exactly one step: 0.3 units in 0.02 s is
        // 15 units per second. WrapPi makes the turn take the short way.
        b->SetLinearVelocity(inv * (link->driveTarget - b->GetPosition()));
        b->SetAngularVelocity(WrapPi(link->driveAngle - b->GetAngle()) * inv);
        b->SetAwake(true);
    }
    world_.Step(dt, velocityIterations, positionIterations);
    for (BodyLink* link : driven_) {
        if (!link->driving) continue;
        // The driving velocity was meant for this one step; left in place, it would carry the body
        // on past its target.
        link->body->SetLinearVelocity(link->savedVelocity);
        link->body->SetAngularVelocity(link->savedAngularVelocity);
        link->driving = false;
    }
    driven_.clear();
    for (BodyLink* link : links_) {
        link->fresh = false;
        if (link->writesBack) WriteBack(*link);
    }
    if (!lingering_.empty()) {
        // Touches ended by a rebuild that did not come back in this step have really ended.
        std::vector<PairKey> keys;
        keys.swap(lingering_);
        for (const PairKey& k : keys) {
            auto it = pairs_.find(k);
            // BeginContact clears the flag on a touch that came back, so such pairs stay. A pair
            // already ended is no longer in the map.
            if (it != pairs_.end() && it->second.lingering) EndPair(k);
        }
    }
    Dispatch();
}

// ---- contacts ----

PhysicsWorld::PairKey PhysicsWorld::KeyOf(const Collider2D* x, const Collider2D* y) {
    // Orders the two by instance id, so the pair has one key whichever way round Box2D names the
    // fixtures: ids 7 and 3 give (3, 7) both times.
    return x->instanceId() < y->instanceId() ? PairKey{x, y} : PairKey{y, x};
}

void PhysicsWorld::BeginContact(b2Contact* contact) {
    Collider2D* ca = ColliderOf(contact->GetFixtureA());
    Collider2D* cb = ColliderOf(contact->GetFixtureB());
    // Two fixtures of one collider are not a touch.
    if (!ca || !cb || ca == cb) return;
    PairKey key = KeyOf(ca, cb);
    auto [it, inserted] = pairs_.try_emplace(key);
    Pair& p = it->second;
    if (inserted) {
        p.a = const_cast<Collider2D*>(key.a);
        p.b = const_cast<Collider2D*>(key.b);
        p.id = ++nextPairId_;
        p.trigger = ca->isTrigger_ || cb->isTrigger_;
    }
    // Counts touching fixture pairs, as a collider may have several pieces. A shape of two pieces
    // landing on a floor begins two contacts but sends one enter.
    if (++p.touching > 1) return;
    if (p.lingering) { // the touch survived a rebuild
        p.lingering = false;
        return;
    }
    Event e{};
    e.a = p.a;
    e.b = p.b;
    e.pairId = p.id;
    // An enter goes to both sides; an exit goes to those who were told of the enter.
    e.toA = e.toB = true;
    if (p.trigger) {
        e.kind = EventKind::TriggerEnter;
    } else {
        e.kind = EventKind::CollisionEnter;
        // Velocities now are those of the end of the previous step: the solver has not yet
        // acted on this contact.
        const bool flipped = ca != p.a;
        b2Body* ba = (flipped ? contact->GetFixtureB() : contact->GetFixtureA())->GetBody();
        b2Body* bb = (flipped ? contact->GetFixtureA() : contact->GetFixtureB())->GetBody();
        b2Vec2 rel = bb->GetLinearVelocity() - ba->GetLinearVelocity();
        e.relativeVelocity = {rel.x, rel.y};
        b2WorldManifold wm;
        contact->GetWorldManifold(&wm);
        // Box2D's normal points from fixture A to fixture B. It is stored as pointing from p.a to
        // p.b, so it turns round when the fixtures came in the other order.
        e.normal = flipped ? Vec2(-wm.normal.x, -wm.normal.y) : Vec2(wm.normal.x, wm.normal.y);
        e.pointCount = contact->GetManifold()->pointCount;
        for (int i = 0; i < e.pointCount && i < 2; ++i) e.points[i] = {wm.points[i].x, wm.points[i].y};
    }
    events_.push_back(e);
}

void PhysicsWorld::EndContact(b2Contact* contact) {
    Collider2D* ca = ColliderOf(contact->GetFixtureA());
    Collider2D* cb = ColliderOf(contact->GetFixtureB());
    if (!ca || !cb || ca == cb) return;
    PairKey key = KeyOf(ca, cb);
    auto it = pairs_.find(key);
    if (it == pairs_.end()) return;
    Pair& p = it->second;
    // Other pieces of the two colliders still touch.
    if (--p.touching > 0) return;
    // The fixtures are being replaced, not taken away. The pair waits until the end of the next
    // step, and a new contact before then continues it without an exit and a second enter.
    if (ca->relinking_ || cb->relinking_) {
        if (!p.lingering) {
            p.lingering = true;
            lingering_.push_back(key);
        }
        return;
    }
    EndPair(key);
}

void PhysicsWorld::EndPair(const PairKey& key) {
    auto it = pairs_.find(key);
    if (it == pairs_.end()) return;
    // Copied, because the entry is erased before the event is built from it.
    Pair p = it->second;
    pairs_.erase(it);
    // Only triggers send an exit; a collision pair is just forgotten.
    if (!p.trigger || (!p.deliveredA && !p.deliveredB)) return; // an enter not yet handed out is dropped
    Event e{};
    e.kind = EventKind::TriggerExit;
    e.a = p.a;
    e.b = p.b;
    // Looked up now, while the colliders are normally still linked; by the time the event is
    // delivered the link may be gone.
    e.bodyObjectA = BodyObjectOf(*p.a, p.a->link_);
    e.bodyObjectB = BodyObjectOf(*p.b, p.b->link_);
    e.pairId = p.id;
    e.toA = p.deliveredA;
    e.toB = p.deliveredB;
    events_.push_back(e);
}

void PhysicsWorld::EndPairsOf(Collider2D& c) {
    if (lingering_.empty()) return;
    // Ended keys stay in lingering_; Step finds no pair for them and passes over them.
    std::vector<PairKey> keys = lingering_;
    for (const PairKey& k : keys) {
        if (k.a != &c && k.b != &c) continue;
        auto it = pairs_.find(k);
        if (it != pairs_.end() && it->second.lingering) EndPair(k);
    }
}

bool PhysicsWorld::IsTouching(const Collider2D& a, const Collider2D& b) const {
    if (&a == &b) return false;
    auto it = pairs_.find(KeyOf(&a, &b));
    // A lingering pair still counts, so a rebuild between two steps does not look like a
    // separation.
    return it != pairs_.end() && (it->second.touching > 0 || it->second.lingering);
}

void PhysicsWorld::Dispatch() {
    // A callback that causes new events ends up here again. They stay in the queue, and the outer
    // loop takes them in order after the present one.
    if (dispatching_ || events_.empty()) return;
    dispatching_ = true;
    while (nextEvent_ < events_.size()) {
        // A copy, since callbacks can add events and make the vector move its storage.
        Event e = events_[nextEvent_++];
        Deliver(e);
    }
    events_.clear();
    nextEvent_ = 0;
    dispatching_ = false;
}

void PhysicsWorld::Deliver(const Event& e) {
    if (e.kind == EventKind::TriggerExit) {
        auto send = [](Collider2D* self, Collider2D* other, GameObject* bodyObject) {
            // Goes to the collider's object and then to its body's object, when that is another
            // one.
            GameObject* own = self->gameObject();
            ForEachBehaviour(own, [&](Behaviour& b) { b.OnTriggerExit2D(*other); });
            if (bodyObject != own) ForEachBehaviour(bodyObject, [&](Behaviour& b) { b.OnTriggerExit2D(*other); });
        };
        if (e.toA) send(e.a, e.b, e.bodyObjectA);
        if (e.toB) send(e.b, e.a, e.bodyObjectB);
        return;
    }
    const PairKey key = KeyOf(e.a, e.b);
    auto alive = [&]() -> Pair* {
        auto it = pairs_.find(key);
        // The id tells this touch from a later one of the same two colliders: if the pair ended
        // and began again meanwhile, the old enter is dropped and the new one has its own event.
        return it != pairs_.end() && it->second.id == e.pairId ? &it->second : nullptr;
    };
    for (int side = 0; side < 2; ++side) {
        // Checked before each side, as the callbacks of the first may have removed a collider. The
        // side is then marked as told before its callbacks run, so that a pair they end still
        // sends that side its exit.
        Pair* p = alive();
        if (!p) return;
        Collider2D* self = side == 0 ? e.a : e.b;
        Collider2D* other = side == 0 ? e.b : e.a;
        (side == 0 ? p->deliveredA : p->deliveredB) = true;
        GameObject* targets[2] = {self->gameObject(), BodyObjectOf(*self, self->link_)};
        const int count = targets[1] == targets[0] ? 1 : 2;
        if (!HasBehaviours(targets[0]) && (count == 1 || !HasBehaviours(targets[1]))) continue; // nobody listens
        if (e.kind == EventKind::TriggerEnter) {
            for (int i = 0; i < count; ++i) {
                // The first object's callbacks may have ended the touch; the body's object is then
                // not told of it.
                if (i > 0 && !alive()) return;
                ForEachBehaviour(targets[i], [&](Behaviour& b) { b.OnTriggerEnter2D(*other); });
            }
            continue;
        }
        Collision2D col;
        col.collider = RefTo(other);
        col.otherCollider = RefTo(self);
        if (other->link_ && other->link_->rigidbody) col.rigidbody = RefTo(other->link_->rigidbody);
        if (self->link_ && self->link_->rigidbody) col.otherRigidbody = RefTo(self->link_->rigidbody);
        // The other's velocity as seen from this side. With e.a at rest and e.b falling at 5, e.a
        // gets (0, -5) and e.b gets (0, 5).
        col.relativeVelocity = side == 0 ? e.relativeVelocity : -e.relativeVelocity;
        col.contactCount = e.pointCount;
        const Vec2 normal = side == 0 ? -e.normal : e.normal; // from the other towards this one
        for (int i = 0; i < e.pointCount && i < 2; ++i) col.contacts[i] = {e.points[i], normal};
        for (int i = 0; i < count; ++i) {
            if (i > 0 && !alive()) return;
            ForEachBehaviour(targets[i], [&](Behaviour& b) { b.OnCollisionEnter2D(col); });
        }
    }
}

// ---- queries ----

void PhysicsWorld::QueryPoint(Vec2 p, bool triggers, std::vector<Collider2D*>& out) {
    struct Callback : b2QueryCallback {
        b2Vec2 p;
        bool triggers;
        std::vector<Collider2D*>* out;
        bool ReportFixture(b2Fixture* f) override {
            // Returning true tells Box2D to go on with the search; here it passes over a trigger.
            if (!triggers && f->IsSensor()) return true;
            if (!f->TestPoint(p)) return true;
            Collider2D* c = ColliderOf(f);
            // A collider made of several pieces is listed once.
            if (std::find(out->begin(), out->end(), c) == out->end()) out->push_back(c);
            return true;
        }
    } cb;
    cb.p.Set(p.x, p.y);
    cb.triggers = triggers;
    cb.out = &out;
    b2AABB box;
    // The tiny box just picks candidates from the broad phase; TestPoint above decides on the real
    // shape.
    box.lowerBound.Set(p.x - 1e-4f, p.y - 1e-4f);
    box.upperBound.Set(p.x + 1e-4f, p.y + 1e-4f);
    world_.QueryAABB(&cb, box);
}

void PhysicsWorld::QueryCircle(Vec2 center, float radius, bool triggers, std::vector<Collider2D*>& out) {
    struct Callback : b2QueryCallback {
        b2CircleShape circle;
        b2Transform xf;
        bool triggers;
        std::vector<Collider2D*>* out;
        bool ReportFixture(b2Fixture* f) override {
            if (!triggers && f->IsSensor()) return true;
            // The broad phase works with boxes, so a shape near a corner of the circle's box can
            // be reported without touching it. This tests the shapes themselves.
            if (!b2TestOverlap(&circle, 0, f->GetShape(), 0, xf, f->GetBody()->GetTransform())) return true;
            Collider2D* c = ColliderOf(f);
            if (std::find(out->begin(), out->end(), c) == out->end()) out->push_back(c);
            return true;
        }
    } cb;
    cb.circle.m_radius = radius;
    cb.xf.Set(b2Vec2(center.x, center.y), 0.0f);
    cb.triggers = triggers;
    cb.out = &out;
    b2AABB box;
    box.lowerBound.Set(center.x - radius, center.y - radius);
    box.upperBound.Set(center.x + radius, center.y + radius);
    world_.QueryAABB(&cb, box);
}

void PhysicsWorld::RayCast(Vec2 from, Vec2 to, bool triggers, bool all, std::vector<RayHit>& out) {
    struct Callback : b2RayCastCallback {
        bool triggers, all;
        std::vector<RayHit>* out;
        // Fractions along the ray run from 0 to 1, so 2 lies beyond any hit.
        RayHit best{nullptr, {}, {}, 2.0f};
        float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
            // Box2D takes -1 as "ignore this fixture and go on with the ray as it was".
            if (!triggers && f->IsSensor()) return -1.0f;
            RayHit h{ColliderOf(f), {point.x, point.y}, {normal.x, normal.y}, fraction};
            if (!all) {
                best = h;
                // Cuts the ray at this hit, so later reports can only be nearer ones and the last
                // one kept is the nearest. Box2D reports fixtures in no set order.
                return fraction;
            }
            // Keeps one hit per collider, the nearest among its pieces. The list is in the order
            // of the reports, not by distance.
            auto same = std::find_if(out->begin(), out->end(), [&](const RayHit& o) { return o.collider == h.collider; });
            if (same == out->end()) out->push_back(h);
            else if (fraction < same->fraction) *same = h;
            // Leaves the ray at full length, so hits further on are reported too.
            return 1.0f;
        }
    } cb;
    cb.triggers = triggers;
    cb.all = all;
    cb.out = &out;
    // Box2D requires a ray of some length; one from a point to itself finds nothing.
    if (b2DistanceSquared(b2Vec2(from.x, from.y), b2Vec2(to.x, to.y)) <= 0.0f) return;
    world_.RayCast(&cb, b2Vec2(from.x, from.y), b2Vec2(to.x, to.y));
    if (!all && cb.best.collider) out.push_back(cb.best);
}

} // namespace engine
