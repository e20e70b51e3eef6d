#pragma once
#include <vector>

#include "engine/physics/Collider2D.h"

namespace engine {

// A polygon outline in object units (either winding). Concave outlines are cut into convex
// pieces of at most 8 points (Box2D's limit), which act as one collider. An outline that
// crosses itself is logged and its convex hull used; fewer than 3 usable points give no shape.
class PolygonCollider2D : public Collider2D {
public:
    BP_TYPE_NAME("PolygonCollider2D")

    // The default outline is the unit square around the origin.
    PolygonCollider2D();

    const std::vector<Vec2>& points() const { return points_; }
    void setPoints(std::vector<Vec2> points);
    // The convex pieces the outline was cut into (offset not applied).
    const std::vector<std::vector<Vec2>>& pieces() const;

    void Reflect(FieldVisitor& v) override;

protected:
    void BuildLocalShapes(std::vector<LocalShape>& out) const override;

private:
    void Decompose() const;

    std::vector<Vec2> points_;
    mutable std::vector<std::vector<Vec2>> pieces_;
    mutable bool piecesDirty_ = true;
};

} // namespace engine
