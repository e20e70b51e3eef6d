/*
 * Holds what the 2D colliders share and hands their changes to the physics world late. Shape and
 * trigger setters only raise flags on the collider and its body link; localShapes() rebuilds the
 * cached pieces when they are next asked for. Material changes go to the world at once. bounds()
 * and OverlapPoint() sync the world first, then read the Box2D fixtures, so they reflect changes
 * made since the last step.
 */
#include "engine/physics/Collider2D.h"

#include <cmath>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"

namespace engine {
namespace {
// A function-local static is built on first use, so a provider can be installed during static
// initialisation in any order.
Collider2D::SpriteBoundsProvider& Provider() {
    static Collider2D::SpriteBoundsProvider provider;
    return provider;
}
} // namespace

Collider2D::~Collider2D() {
    // Components are disabled before they are destroyed; this is only a safety net.
    if (world_) world_->RemoveCollider(*this, false);
}

void Collider2D::SetSpriteBoundsProvider(SpriteBoundsProvider provider) { Provider() = std::move(provider); }

void Collider2D::Awake() {
    if (sizeGiven() || !Provider()) return;
    Vec2 center, size;
    if (Provider()(*gameObject(), center, size)) FitToSprite(center, size);
}

void Collider2D::OnEnable() {
    PhysicsSystem* system = PhysicsSystem::Instance();
    if (!system) return;
    if (PhysicsWorld* w = system->WorldFor(gameObject()->scene())) w->AddCollider(*this);
}

void Collider2D::OnDisable() {
    if (world_) world_->RemoveCollider(*this);
}

// localDirty_ discards the cached pieces and shapeDirty_ asks for new fixtures; the link's flag
// marks the body as having work. Without a link the collider's own flags carry the change.
void Collider2D::ShapeChanged() {
    localDirty_ = true;
    shapeDirty_ = true;
    if (link_) link_->dirty = true;
}

const std::vector<Collider2D::LocalShape>& Collider2D::localShapes() {
    if (localDirty_) {
        local_.clear();
        BuildLocalShapes(local_);
        localDirty_ = false;
    }
    return local_;
}

void Collider2D::setIsTrigger(bool on) {
    if (on == isTrigger_) return;
    isTrigger_ = on;
    // Touches change kind, so they end and begin again.
    sensorChanged_ = true;
    // localDirty_ stays as it is, since the geometry is the same.
    shapeDirty_ = true;
    if (link_) link_->dirty = true;
}

void Collider2D::setOffset(Vec2 offset) {
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) {
        Log::Error("collider on '" + gameObject()->name() + "': offset must be finite; unchanged");
        return;
    }
    offset_ = offset;
    ShapeChanged();
}

void Collider2D::setSharedMaterial(std::shared_ptr<PhysicsMaterial2D> material) {
    material_ = std::move(material);
    if (world_) world_->ApplyMaterial(*this);
}

float Collider2D::friction() const { return material_ ? material_->friction() : PhysicsMaterial2D::kDefaultFriction; }
float Collider2D::bounciness() const {
    return material_ ? material_->bounciness() : PhysicsMaterial2D::kDefaultBounciness;
}

// A link is decisive, even when it names no body. Without one, the search climbs from the
// collider's own object and takes the first enabled, undestroyed body.
Ref<Rigidbody2D> Collider2D::attachedRigidbody() const {
    if (link_) return link_->rigidbody ? RefTo(link_->rigidbody) : Ref<Rigidbody2D>();
    for (const GameObject* g = gameObject(); g; g = g->parent())
        for (auto& c : g->components())
            if (auto* rb = dynamic_cast<Rigidbody2D*>(c.get()); rb && rb->enabled() && !rb->IsDestroyed())
                return RefTo(rb);
    return {};
}

Bounds2D Collider2D::bounds() const {
    if (world_) world_->Sync();
    if (!inSimulation()) {
        Vec3 p = gameObject() ? gameObject()->transform().position() : Vec3(0.0f);
        return {{p.x, p.y}, {0.0f, 0.0f}};
    }
    const b2Transform& xf = link_->body->GetTransform();
    // An inside-out box, so the first fixture sets both corners. A circle of radius 0.5 at world
    // (2, 1) gives (1.5, 0.5) to (2.5, 1.5).
    Vec2 lo(INFINITY), hi(-INFINITY);
    for (b2Fixture* f : fixtures_) {
        const b2Shape* s = f->GetShape();
        if (s->GetType() == b2Shape::e_circle) {
            auto* c = static_cast<const b2CircleShape*>(s);
            b2Vec2 p = b2Mul(xf, c->m_p);
            lo = glm::min(lo, Vec2(p.x - c->m_radius, p.y - c->m_radius));
            hi = glm::max(hi, Vec2(p.x + c->m_radius, p.y + c->m_radius));
        } else {
            auto* poly = static_cast<const b2PolygonShape*>(s);
            for (int i = 0; i < poly->m_count; ++i) {
                b2Vec2 p = b2Mul(xf, poly->m_vertices[i]);
                lo = glm::min(lo, Vec2(p.x, p.y));
                hi = glm::max(hi, Vec2(p.x, p.y));
            }
        }
    }
    return Bounds2D::FromMinMax(lo, hi);
}

bool Collider2D::OverlapPoint(Vec2 point) const {
    if (world_) world_->Sync();
    // A disabled body keeps its fixtures, so having fixtures is not enough here.
    if (!inSimulation() || !link_->body->IsEnabled()) return false;
    for (b2Fixture* f : fixtures_)
        if (f->TestPoint(b2Vec2(point.x, point.y))) return true;
    return false;
}

bool Collider2D::IsTouching(const Collider2D& other) const {
    return world_ && world_ == other.world_ && world_->IsTouching(*this, other);
}

void Collider2D::Reflect(FieldVisitor& v) {
    Component::Reflect(v);
    // Read into a copy so that setIsTrigger can compare old with new and restart touches only on a
    // real change.
    bool trigger = isTrigger_;
    v("isTrigger", trigger);
    v("offset", offset_);
    v("sharedMaterial", material_);
    if (v.reading()) {
        setIsTrigger(trigger);
        // The visitor writes the field directly, past setOffset's check; a bad loaded offset
        // becomes zero.
        if (!std::isfinite(offset_.x) || !std::isfinite(offset_.y)) offset_ = {0.0f, 0.0f};
        ShapeChanged();
        if (world_) world_->ApplyMaterial(*this);
    }
}

} // namespace engine
