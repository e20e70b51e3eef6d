/*
 * Keeps a polygon outline and turns it into the convex shapes that stand for it in the simulation.
 * Setting or loading points only marks the cached pieces stale and reports a shape change; the
 * cutting waits until pieces() is next called, which BuildLocalShapes does. The cached pieces
 * leave out the offset, which is added as the shapes are built.
 */
#include "engine/physics/PolygonCollider2D.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/ConvexDecomposition.h"

namespace engine {

PolygonCollider2D::PolygonCollider2D() : points_{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}} {}

void PolygonCollider2D::setPoints(std::vector<Vec2> points) {
    points_ = std::move(points);
    piecesDirty_ = true;
    ShapeChanged();
}

const std::vector<std::vector<Vec2>>& PolygonCollider2D::pieces() const {
    if (piecesDirty_) Decompose();
    return pieces_;
}

void PolygonCollider2D::Decompose() const {
    // Cleared whatever the outcome, so a bad outline is logged once per change, not on every call
    // to pieces().
    piecesDirty_ = false;
    bool crossed = false;
    pieces_ = ConvexDecomposition::Decompose(points_, &crossed);
    std::string who = gameObject() ? gameObject()->name() : std::string("?");
    if (pieces_.empty())
        Log::Error("PolygonCollider2D on '" + who + "': the outline has fewer than 3 usable points; no shape");
    else if (crossed)
        Log::Error("PolygonCollider2D on '" + who + "': the outline crosses itself; its convex hull is used");
}

void PolygonCollider2D::BuildLocalShapes(std::vector<LocalShape>& out) const {
    const Vec2 o = offset();
    for (const auto& piece : pieces()) {
        LocalShape s;
        s.count = static_cast<int>(piece.size());
        for (int i = 0; i < s.count; ++i) s.points[i] = piece[i] + o;
        out.push_back(s);
    }
}

void PolygonCollider2D::Reflect(FieldVisitor& v) {
    Collider2D::Reflect(v);
    v("points", points_);
    if (v.reading()) {
        piecesDirty_ = true;
        ShapeChanged();
    }
}

} // namespace engine
