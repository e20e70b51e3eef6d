/*
 * Turns a size and an offset into a four-corner shape, with the size coming from code, a sprite
 * fit or a FieldVisitor. setSize and a successful read pass through CheckedSize and mark the size
 * as given; a sprite fit leaves that mark alone.
 */
#include "engine/physics/BoxCollider2D.h"

#include <cmath>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
Vec2 CheckedSize(Vec2 s, const Component& owner) {
    if (!std::isfinite(s.x) || !std::isfinite(s.y)) {
        Log::Error("BoxCollider2D on '" + (owner.gameObject() ? owner.gameObject()->name() : std::string("?")) +
                   "': size must be finite; using (1, 1)");
        return {1.0f, 1.0f};
    }
    if (s.x < 0.0f || s.y < 0.0f) {
        Log::Error("BoxCollider2D on '" + (owner.gameObject() ? owner.gameObject()->name() : std::string("?")) +
                   "': negative size; its absolute value is used");
        s = glm::abs(s);
    }
    return s;
}
} // namespace

void BoxCollider2D::setSize(Vec2 size) {
    size_ = CheckedSize(size, *this);
    sizeGiven_ = true;
    ShapeChanged();
}

void BoxCollider2D::FitToSprite(Vec2 center, Vec2 size) {
    size_ = glm::abs(size);
    setOffset(center);
}

void BoxCollider2D::BuildLocalShapes(std::vector<LocalShape>& out) const {
    // The negated comparison also catches NaN, which a plain <= 0 test would let through.
    if (!(size_.x > 0.0f) || !(size_.y > 0.0f)) return;
    Vec2 h = size_ * 0.5f, o = offset();
    LocalShape s;
    s.count = 4;
    // Corners run counter-clockwise from the lower left.
    s.points[0] = o + Vec2(-h.x, -h.y);
    s.points[1] = o + Vec2(h.x, -h.y);
    s.points[2] = o + Vec2(h.x, h.y);
    s.points[3] = o + Vec2(-h.x, h.y);
    out.push_back(s);
}

void BoxCollider2D::Reflect(FieldVisitor& v) {
    Collider2D::Reflect(v);
    if (!v.reading()) {
        v("size", size_);
        return;
    }
    Vec2 before = size_;
    // NaN marks the field as not read: if both sides are still NaN afterwards, the old size
    // returns and sizeGiven_ stays as it was.
    size_ = Vec2(NAN);
    v("size", size_);
    if (std::isnan(size_.x) && std::isnan(size_.y)) {
        size_ = before;
    } else {
        size_ = CheckedSize(size_, *this);
        sizeGiven_ = true;
    }
    ShapeChanged();
}

} // namespace engine
