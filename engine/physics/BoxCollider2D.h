#pragma once
#include "engine/physics/Collider2D.h"

namespace engine {

// A rectangle of `size` (object units) centred on the offset.
class BoxCollider2D : public Collider2D {
public:
    BP_TYPE_NAME("BoxCollider2D")

    Vec2 size() const { return size_; }
    // Negative sides are logged and made positive; a zero side gives no shape.
    void setSize(Vec2 size);

    void Reflect(FieldVisitor& v) override;

protected:
    void BuildLocalShapes(std::vector<LocalShape>& out) const override;
    void FitToSprite(Vec2 center, Vec2 size) override;
    bool sizeGiven() const override { return sizeGiven_; }

private:
    Vec2 size_{1.0f, 1.0f};
    bool sizeGiven_ = false;
};

} // namespace engine
