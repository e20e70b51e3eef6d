#pragma once
#include <glm/vec2.hpp>
#include <vector>

namespace shatter {

using DPoly = std::vector<glm::dvec2>;

// Plane geometry in double precision. Tolerances are distances in the polygon's own units.
class PolygonMath {
public:
    static double Cross(glm::dvec2 a, glm::dvec2 b) { return a.x * b.y - a.y * b.x; }
    // Twice the signed area of triangle abc: positive when counter-clockwise.
    static double Orient(glm::dvec2 a, glm::dvec2 b, glm::dvec2 c) { return Cross(b - a, c - a); }
    static double SignedArea(const DPoly& poly);
    // Area centroid; the mean of the points when the area is zero.
    static glm::dvec2 Centroid(const DPoly& poly);
    static double DistanceToSegment(glm::dvec2 p, glm::dvec2 a, glm::dvec2 b);
    static double DistanceToLine(glm::dvec2 p, glm::dvec2 a, glm::dvec2 b);

    // Drops repeated points (closer than eps, the closing point included) and points within eps
    // of the line through their neighbours (straight runs and zero-width spikes).
    static DPoly Clean(const DPoly& poly, double eps);
    // Counter-clockwise and no turn to the right by more than eps.
    static bool IsConvex(const DPoly& poly, double eps);
    // No two edges meet except neighbours at their shared corner (touching within eps counts).
    static bool IsSimple(const DPoly& poly, double eps);
    // Even-odd rule; points on the boundary may go either way.
    static bool Contains(const DPoly& poly, glm::dvec2 p);
    static double DistanceToBoundary(const DPoly& poly, glm::dvec2 p);
    // The part of a convex polygon where dot(normal, x) <= offset.
    static DPoly ClipHalfPlane(const DPoly& convex, glm::dvec2 normal, double offset);
    // Counter-clockwise hull without collinear points.
    static DPoly ConvexHull(DPoly points, double eps);
};

} // namespace shatter
