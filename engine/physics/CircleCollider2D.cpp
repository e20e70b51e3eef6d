/*
 * Turns a radius into at most one local circle; setter and loaded values pass the same check and
 * mark the size as given, which keeps Collider2D::Awake from fitting the circle to a sprite.
 */
#include "engine/physics/CircleCollider2D.h"

#include <cmath>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
float CheckedRadius(float r, const Component& owner) {
    std::string who = owner.gameObject() ? owner.gameObject()->name() : std::string("?");
    if (!std::isfinite(r)) {
        Log::Error("CircleCollider2D on '" + who + "': radius must be finite; using 0.5");
        return CircleCollider2D::kDefaultRadius;
    }
    if (r < 0.0f) {
        Log::Error("CircleCollider2D on '" + who + "': negative radius; its absolute value is used");
        return -r;
    }
    return r;
}
} // namespace

void CircleCollider2D::setRadius(float radius) {
    radius_ = CheckedRadius(radius, *this);
    radiusGiven_ = true;
    ShapeChanged();
}

void CircleCollider2D::FitToSprite(Vec2 center, Vec2 size) {
    radius_ = 0.5f * std::fmax(std::fabs(size.x), std::fabs(size.y));
    // For a finite centre setOffset ends in ShapeChanged, so the new radius needs no call of its
    // own.
    setOffset(center);
}

void CircleCollider2D::BuildLocalShapes(std::vector<LocalShape>& out) const {
    // Written as a negated test so that NaN gives no shape either.
    if (!(radius_ > 0.0f)) return;
    LocalShape s;
    s.circle = true;
    s.center = offset();
    s.radius = radius_;
    out.push_back(s);
}

void CircleCollider2D::Reflect(FieldVisitor& v) {
    Collider2D::Reflect(v);
    if (!v.reading()) {
        v("radius", radius_);
        return;
    }
    float before = radius_;
    // NaN marks a field the visitor did not fill: the old radius then comes back and the size does
    // not count as given.
    radius_ = NAN;
    v("radius", radius_);
    if (std::isnan(radius_)) {
        radius_ = before;
    } else {
        radius_ = CheckedRadius(radius_, *this);
        radiusGiven_ = true;
    }
    ShapeChanged();
}

} // namespace engine
