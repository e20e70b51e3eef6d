#pragma once
#include <vector>

#include "sdk/shatter/Fragment.h"
#include "sdk/shatter/Outline.h"
#include "sdk/shatter/ShatterParams.h"

namespace shatter {

// Cuts an outline into convex fragments that tile it exactly: their areas add up to the
// outline's, none overlaps another and none reaches outside. The same outline, parameters and
// seed always give the same fragments, in the same order.
//
// Triangle: the outline's corners are triangulated (ear clipping, then edge flips to a
// constrained Delaunay triangulation) and `extraPoints` random inner points are inserted, giving
// n - 2 + 2 * extraPoints triangles for an outline of n corners. Voronoi: `extraPoints` random
// sites inside the outline, each cell clipped to the outline (a concave outline is first split
// into convex parts, so a cell that crosses a reflex corner becomes several fragments); a convex
// outline gives exactly `extraPoints` cells before the maxVertices split.
class Cutter {
public:
    // Outlines with more corners than this are refused (ear clipping is cubic in the corners).
    static constexpr int kMaxOutlinePoints = 512;
    // Outlines whose larger side is shorter than this (world units) are refused as degenerate.
    static constexpr double kMinExtent = 1e-5;

    // The fragments, or none, with an error logged, when the outline is degenerate (fewer than 3
    // distinct corners, all on a line, no area, not finite, self-intersecting, too small or too
    // many corners) or the type is not a ShatterType. Out-of-range counts are logged and clamped.
    static std::vector<Fragment> Cut(const Outline& outline, const ShatterParams& params);
};

} // namespace shatter
