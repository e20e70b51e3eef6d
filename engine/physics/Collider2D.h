#pragma once
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/Affine2.h"
#include "engine/physics/BodyLink.h"
#include "engine/physics/Bounds2D.h"
#include "engine/physics/PhysicsMaterial2D.h"

class b2Fixture;

namespace engine {

class PhysicsWorld;
class Rigidbody2D;

// Base of the 2D colliders. A collider belongs to the Rigidbody2D on its own object or, failing
// that, on the nearest object above it (its shape then moves with that body); with none, it gets
// a static body of its own. Shapes are built from the object's world scale and rotation, so a
// scaled object has a scaled shape and an object turned 180° about y a mirrored one; they are
// rebuilt when that changes. Offsets and sizes are in the object's own (unscaled) units.
//
// A collider is in the simulation while it is enabled and its object is active; contacts are
// reported to the Behaviours of its object and, when different, of its body's object.
class Collider2D : public Component {
public:
    const char* TypeName() const override { return "Collider2D"; }
    ~Collider2D() override;

    // A trigger (a Box2D sensor) reports overlaps and pushes nothing.
    bool isTrigger() const { return isTrigger_; }
    void setIsTrigger(bool on);
    Vec2 offset() const { return offset_; }
    void setOffset(Vec2 offset);
    // Null means friction 0.4 and bounciness 0.
    const std::shared_ptr<PhysicsMaterial2D>& sharedMaterial() const { return material_; }
    void setSharedMaterial(std::shared_ptr<PhysicsMaterial2D> material);
    float friction() const;
    float bounciness() const;

    // The Rigidbody2D the collider belongs to; empty for a static collider.
    Ref<Rigidbody2D> attachedRigidbody() const;
    // The world-space box around the shape (zero size, at the object, when not simulated).
    Bounds2D bounds() const;
    // Whether the shape contains the world point (false when not simulated).
    bool OverlapPoint(Vec2 point) const;
    // Whether the two colliders touch now (as of the last step).
    bool IsTouching(const Collider2D& other) const;
    // Has a shape in a physics world.
    bool inSimulation() const { return !fixtures_.empty(); }

    // How the render module tells the physics module what an object shows: the bounds of its
    // sprite in the object's own units (centre and size, scale not applied). Returns false when
    // the object shows no sprite. A box or circle collider added to a live object takes these
    // bounds as its size unless a size was given first.
    using SpriteBoundsProvider = std::function<bool(const GameObject&, Vec2& center, Vec2& size)>;
    static void SetSpriteBoundsProvider(SpriteBoundsProvider provider);

    void Reflect(FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // One convex piece in the object's own units: a circle or a polygon of up to 8 points.
    struct LocalShape {
        bool circle = false;
        Vec2 center{0.0f, 0.0f};
        float radius = 0.0f;
        int count = 0;
        std::array<Vec2, 8> points{};
    };

protected:
    // Appends the collider's pieces (offset applied) to `out`.
    virtual void BuildLocalShapes(std::vector<LocalShape>& out) const = 0;
    // Sizes the shape to a sprite's bounds; box and circle colliders do.
    virtual void FitToSprite(Vec2 /*center*/, Vec2 /*size*/) {}
    // Whether the size was set (in code or in the template) before the collider woke up.
    virtual bool sizeGiven() const { return true; }
    // Call after any change of the shape's own values.
    void ShapeChanged();

private:
    friend class PhysicsWorld;
    const std::vector<LocalShape>& localShapes();

    bool isTrigger_ = false;
    Vec2 offset_{0.0f, 0.0f};
    std::shared_ptr<PhysicsMaterial2D> material_;

    // Owned by the physics world.
    PhysicsWorld* world_ = nullptr;
    bool pending_ = false;        // waiting for the world to build it
    BodyLink* link_ = nullptr;     // the body it sits on
    BodyLink staticLink_;          // its own static body, when it has no Rigidbody2D
    std::vector<b2Fixture*> fixtures_;
    std::vector<GameObject*> chain_; // the objects above, up to its body's, when attached
    std::vector<LocalShape> local_;
    bool localDirty_ = true;
    bool shapeDirty_ = true;       // rebuild fixtures at the next sync
    bool sensorChanged_ = false;   // rebuild from scratch (contacts end and begin anew)
    bool relinking_ = false;       // contacts ending now are not reported (the shape comes back)
    Affine2 builtMap_;             // object units → body frame, as last built
    Vec3 seenScale_{1.0f};
    // The last map worked out for a collider below its body's object, with what it came from:
    // the same inputs give the same map, without the trigonometry.
    bool mapInputsValid_ = false;
    Vec2 mapBodyPosition_{0.0f};
    Quat mapBodyRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    Affine2 mapWorld_;
    Affine2 mapResult_;
    unsigned materialVersion_ = 0;
};

} // namespace engine
