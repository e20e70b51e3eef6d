#pragma once
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// Splits outlines into convex pieces that Box2D accepts.
class ConvexDecomposition {
public:
    static constexpr int kMaxVertices = 8; // Box2D's limit per polygon

    // Convex pieces of a simple outline given in either winding; each piece is counter-clockwise
    // with 3 to kMaxVertices points. Consecutive duplicates and collinear points are dropped. An
    // outline that crosses itself is replaced by its convex hull (`crossed` is then set). Empty
    // when fewer than three usable points remain.
    static std::vector<std::vector<Vec2>> Decompose(const std::vector<Vec2>& outline, bool* crossed = nullptr);

    // The convex hull of `count` points, counter-clockwise, welding points nearer than `weld`
    // world units, as Box2D does. Returns the number of hull points written to `out` (room for
    // kMaxVertices), or 0 when they do not make a polygon of positive area.
    static int Hull(const Vec2* points, int count, float weld, Vec2* out);
};

} // namespace engine
