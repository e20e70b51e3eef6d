/*
 * Measures, checks, tidies and clips polygons given as plain point lists whose last point joins
 * the first. Nearly everything rests on the sign and size of Orient: divided by a length it
 * becomes a distance, which is what the eps tolerances are compared with. The functions keep no
 * state, and those that return a polygon build a new one. Clean comes before the steps that need
 * distinct, non-collinear corners, such as ear clipping.
 */
#include "sdk/shatter/PolygonMath.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace shatter {

// Shoelace sum, positive for counter-clockwise. The unit square from (0, 0) gives cross products
// 0, 1, 1, 0, so twice is 2 and the area 1.
double PolygonMath::SignedArea(const DPoly& poly) {
    double twice = 0.0;
    const std::size_t n = poly.size();
    for (std::size_t i = 0; i < n; ++i) twice += Cross(poly[i], poly[(i + 1) % n]);
    return 0.5 * twice;
}

glm::dvec2 PolygonMath::Centroid(const DPoly& poly) {
    if (poly.empty()) return {0.0, 0.0};
    // Relative to the first point, for precision far from the origin.
    const glm::dvec2 o = poly[0];
    double twice = 0.0;
    glm::dvec2 sum(0.0);
    const std::size_t n = poly.size();
    for (std::size_t i = 0; i < n; ++i) {
        const glm::dvec2 a = poly[i] - o, b = poly[(i + 1) % n] - o;
        const double c = Cross(a, b);
        twice += c;
        sum += (a + b) * c;
    }
    if (std::abs(twice) <= 1e-300) {
        glm::dvec2 mean(0.0);
        for (const glm::dvec2& p : poly) mean += p;
        return mean / static_cast<double>(n);
    }
    // Each fan triangle (o, a, b) has its centroid at (a + b) / 3 from o and is weighted by its
    // doubled area, hence the division by three times the doubled total. Clockwise polygons work
    // too, as the signs cancel.
    return o + sum / (3.0 * twice);
}

double PolygonMath::DistanceToSegment(glm::dvec2 p, glm::dvec2 a, glm::dvec2 b) {
    const glm::dvec2 ab = b - a;
    const double len2 = glm::dot(ab, ab);
    if (len2 <= 0.0) return glm::length(p - a);
    // Clamping t keeps the nearest point on the segment: beyond either end, that end is used.
    const double t = std::clamp(glm::dot(p - a, ab) / len2, 0.0, 1.0);
    return glm::length(p - (a + ab * t));
}

double PolygonMath::DistanceToLine(glm::dvec2 p, glm::dvec2 a, glm::dvec2 b) {
    const double len = glm::length(b - a);
    if (len <= 0.0) return glm::length(p - a);
    return std::abs(Orient(a, b, p)) / len;
}

DPoly PolygonMath::Clean(const DPoly& poly, double eps) {
    DPoly out;
    // First weld runs of close points, then the closing point, so the collinearity test below
    // starts with neighbours that are apart.
    for (const glm::dvec2& p : poly)
        if (out.empty() || glm::length(p - out.back()) > eps) out.push_back(p);
    while (out.size() > 1 && glm::length(out.front() - out.back()) <= eps) out.pop_back();
    bool changed = true;
    while (changed && out.size() >= 3) {
        changed = false;
        for (std::size_t i = 0; i < out.size() && out.size() >= 3; ++i) {
            const std::size_t n = out.size();
            const glm::dvec2 a = out[(i + n - 1) % n], b = out[i], c = out[(i + 1) % n];
            // The first test catches a spike whose two neighbours coincide: they define no usable
            // line, so the distance to it would mean nothing.
            if (glm::length(c - a) <= eps || DistanceToLine(b, a, c) <= eps) {
                out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
                changed = true;
                // The next point has moved into slot i and must be tested as well. At i = 0 the
                // unsigned index wraps around and the loop's ++i brings it back to 0.
                --i;
            }
        }
        // A removal can bring two equal points next to each other.
        DPoly dedup;
        for (const glm::dvec2& p : out)
            if (dedup.empty() || glm::length(p - dedup.back()) > eps) dedup.push_back(p);
        while (dedup.size() > 1 && glm::length(dedup.front() - dedup.back()) <= eps) dedup.pop_back();
        if (dedup.size() != out.size()) changed = true;
        out.swap(dedup);
    }
    // Fewer than three corners enclose nothing, so callers get an empty polygon instead of a stray
    // point or segment.
    if (out.size() < 3) out.clear();
    return out;
}

bool PolygonMath::IsConvex(const DPoly& poly, double eps) {
    const std::size_t n = poly.size();
    if (n < 3 || SignedArea(poly) <= 0.0) return false;
    for (std::size_t i = 0; i < n; ++i) {
        const glm::dvec2 a = poly[i], b = poly[(i + 1) % n], c = poly[(i + 2) % n];
        const double len = glm::length(c - a);
        // Compares b's distance from the line a-c with eps, multiplied out by the length so that
        // nothing is divided.
        if (Orient(a, b, c) < -eps * std::max(len, 1e-300)) return false;
    }
    return true;
}

namespace {

// True for a proper crossing, where each segment's ends lie strictly on both sides of the other,
// or when an end comes within eps of the other segment. The second test also covers collinear
// overlaps, for which the orientation signs say nothing.
bool SegmentsMeet(glm::dvec2 a, glm::dvec2 b, glm::dvec2 c, glm::dvec2 d, double eps) {
    const double o1 = PolygonMath::Orient(a, b, c), o2 = PolygonMath::Orient(a, b, d);
    const double o3 = PolygonMath::Orient(c, d, a), o4 = PolygonMath::Orient(c, d, b);
    if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0))) return true;
    return PolygonMath::DistanceToSegment(c, a, b) <= eps || PolygonMath::DistanceToSegment(d, a, b) <= eps ||
           PolygonMath::DistanceToSegment(a, c, d) <= eps || PolygonMath::DistanceToSegment(b, c, d) <= eps;
}

} // namespace

bool PolygonMath::IsSimple(const DPoly& poly, double eps) {
    const std::size_t n = poly.size();
    if (n < 3) return false;
    for (std::size_t i = 0; i < n; ++i) {
        const glm::dvec2 a = poly[i], b = poly[(i + 1) % n];
        for (std::size_t j = i + 1; j < n; ++j) {
            // The first and last edges are neighbours too, sharing corner 0. Without this
            // exception their common corner would count as a touch and every polygon would fail.
            const bool neighbours = j == i + 1 || (i == 0 && j == n - 1);
            if (neighbours) {
                // Neighbours share one corner; they must not fold back onto each other.
                const std::size_t shared = j == i + 1 ? j : i;
                const glm::dvec2 s = poly[shared];
                const glm::dvec2 p = poly[(shared + n - 1) % n], q = poly[(shared + 1) % n];
                if (DistanceToLine(q, p, s) <= eps && glm::dot(q - s, p - s) > 0.0) return false;
                continue;
            }
            if (SegmentsMeet(a, b, poly[j], poly[(j + 1) % n], eps)) return false;
        }
    }
    return true;
}

bool PolygonMath::Contains(const DPoly& poly, glm::dvec2 p) {
    bool inside = false;
    const std::size_t n = poly.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const glm::dvec2 a = poly[i], b = poly[j];
        // Counts the edges crossed by a ray going right from p. The half-open comparison counts a
        // corner at p's height once for a boundary that passes through it, and skips horizontal
        // edges, so the division below never has a zero divisor.
        if ((a.y > p.y) != (b.y > p.y)) {
            const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (p.x < x) inside = !inside;
        }
    }
    return inside;
}

double PolygonMath::DistanceToBoundary(const DPoly& poly, glm::dvec2 p) {
    double best = INFINITY;
    const std::size_t n = poly.size();
    for (std::size_t i = 0; i < n; ++i) best = std::min(best, DistanceToSegment(p, poly[i], poly[(i + 1) % n]));
    return best;
}

DPoly PolygonMath::ClipHalfPlane(const DPoly& convex, glm::dvec2 normal, double offset) {
    DPoly out;
    const std::size_t n = convex.size();
    if (n == 0) return out;
    out.reserve(n + 1);
    for (std::size_t i = 0; i < n; ++i) {
        const glm::dvec2 p = convex[i], q = convex[(i + 1) % n];
        const double dp = glm::dot(normal, p) - offset, dq = glm::dot(normal, q) - offset;
        const bool pin = dp <= 0.0, qin = dq <= 0.0;
        if (pin) out.push_back(p);
        if (pin != qin) {
            // The ends lie on different sides, so dp - dq is not zero. With dp = -1 and dq = 3, t
            // is 0.25, a quarter of the way from p to q. The normal needs no unit length, as it
            // cancels out. A corner exactly on the line can appear twice in the result.
            const double t = dp / (dp - dq);
            out.push_back(p + (q - p) * t);
        }
    }
    return out;
}

// Monotone chain: points sorted by x, then y, give the lower hull from left to right and the upper
// hull on the way back. With fewer than three distinct points those points are returned as they
// are.
DPoly PolygonMath::ConvexHull(DPoly pts, double eps) {
    std::sort(pts.begin(), pts.end(), [](glm::dvec2 a, glm::dvec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    if (pts.size() < 3) return pts;
    DPoly hull(2 * pts.size());
    std::size_t k = 0;
    auto turnsLeft = [&](glm::dvec2 a, glm::dvec2 b, glm::dvec2 c) {
        return Orient(a, b, c) > eps * std::max(glm::length(c - a), 1e-300);
    };
    for (std::size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && !turnsLeft(hull[k - 2], hull[k - 1], pts[i])) --k;
        hull[k++] = pts[i];
    }
    // `lower` stops the upper chain from popping corners of the finished lower one. The walk
    // begins at the last point but one, since the last is already on the hull.
    for (std::size_t i = pts.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && !turnsLeft(hull[k - 2], hull[k - 1], pts[i])) --k;
        hull[k++] = pts[i];
    }
    // The upper chain ends on the starting point again, so that copy is dropped.
    hull.resize(k - 1);
    return hull;
}

} // namespace shatter
