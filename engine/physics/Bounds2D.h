/*
 * Stores a box as centre and size and derives its corners on demand; points on the edge count as
 * inside.
 */
#pragma once
#include "engine/core/Math.h"

namespace engine {

// An axis-aligned box in world units.
struct Bounds2D {
    Vec2 center{0.0f, 0.0f};
    Vec2 size{0.0f, 0.0f};

    Vec2 extents() const { return size * 0.5f; }
    Vec2 min() const { return center - extents(); }
    Vec2 max() const { return center + extents(); }
    bool Contains(Vec2 p) const {
        Vec2 lo = min(), hi = max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
    }
    // Corners (0, 0) and (4, 2) give centre (2, 1) and size (4, 2).
    static Bounds2D FromMinMax(Vec2 lo, Vec2 hi) { return {(lo + hi) * 0.5f, hi - lo}; }
};

} // namespace engine
