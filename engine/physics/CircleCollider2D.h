#pragma once
#include "engine/physics/Collider2D.h"

namespace engine {

// A circle of `radius` (object units) around the offset. Under a non-uniform scale the radius
// follows the larger axis.
class CircleCollider2D : public Collider2D {
public:
    BP_TYPE_NAME("CircleCollider2D")

    static constexpr float kDefaultRadius = 0.5f;

    float radius() const { return radius_; }
    // A negative radius is logged and made positive; zero gives no shape.
    void setRadius(float radius);

    void Reflect(FieldVisitor& v) override;

protected:
    void BuildLocalShapes(std::vector<LocalShape>& out) const override;
    // Half the larger side of the sprite.
    void FitToSprite(Vec2 center, Vec2 size) override;
    bool sizeGiven() const override { return radiusGiven_; }

private:
    float radius_ = kDefaultRadius;
    bool radiusGiven_ = false;
};

} // namespace engine
