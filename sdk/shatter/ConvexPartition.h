#pragma once
#include <vector>

#include "sdk/shatter/EarClipper.h"
#include "sdk/shatter/PolygonMath.h"

namespace shatter {

// Convex pieces of polygons.
class ConvexPartition {
public:
    // Joins the triangles of a polygon across their shared edges while the union stays convex
    // (Hertel-Mehlhorn): at most four times the fewest convex pieces. Pieces come back as
    // counter-clockwise points.
    static std::vector<DPoly> Merge(const DPoly& points, const std::vector<Tri>& triangles, double eps);
    // The union of two interior-disjoint convex polygons, when that union is convex.
    static bool TryUnion(const DPoly& a, const DPoly& b, double eps, DPoly& out);
    // Cuts a convex polygon with chords until no piece has more than maxVertices corners (>= 3).
    static std::vector<DPoly> Split(const DPoly& convex, int maxVertices);
};

} // namespace shatter
