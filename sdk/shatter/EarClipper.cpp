/*
 * Cuts corners off a ring of indices, one triangle at a time, until three corners are left to form
 * the last triangle. In each round IsEar filters the corners that may go and Quality picks the
 * best shaped of them, so thin triangles are put off where there is a choice. The points never
 * move or change; only the ring shrinks, and the triangles keep the ring's counter-clockwise
 * order.
 */
#include "sdk/shatter/EarClipper.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace shatter {
namespace {

// Smallest angle of triangle abc, as its cosine turned around (bigger is better).
double Quality(glm::dvec2 a, glm::dvec2 b, glm::dvec2 c) {
    // Twice the area over the squared longest side, which equals the height over that side: about
    // 0.87 for an equilateral triangle, 0.5 for a right isosceles one, 0 for a flat one.
    const double la = glm::length(b - c), lb = glm::length(c - a), lc = glm::length(a - b);
    const double area2 = std::abs(PolygonMath::Orient(a, b, c));
    const double longest = std::max({la, lb, lc});
    return longest > 0.0 ? area2 / (longest * longest) : 0.0;
}

bool IsEar(const DPoly& poly, const std::vector<int>& ring, std::size_t i, double eps, bool strict) {
    const std::size_t n = ring.size();
    const int ia = ring[(i + n - 1) % n], ib = ring[i], ic = ring[(i + 1) % n];
    const glm::dvec2 a = poly[static_cast<std::size_t>(ia)], b = poly[static_cast<std::size_t>(ib)],
                     c = poly[static_cast<std::size_t>(ic)];
    const double turn = PolygonMath::Orient(a, b, c);
    // The turn divided by the length of a-c is how far b stands off that line, so strict asks for
    // more than eps and the loose test for any left turn. Reflex corners fail both.
    if (turn <= (strict ? eps * glm::length(c - a) : 0.0)) return false;
    for (std::size_t k = 0; k < n; ++k) {
        const int ip = ring[k];
        if (ip == ia || ip == ib || ip == ic) continue;
        const glm::dvec2 p = poly[static_cast<std::size_t>(ip)];
        if (p == a || p == b || p == c) continue;
        // Inside or on the triangle: with strict, also anything within eps of it.
        const double slack = strict ? eps : 0.0;
        // Signed distances to the three edge lines, positive on the inner side; the tiny floor
        // avoids dividing by zero on an edge without length.
        const double d1 = PolygonMath::Orient(a, b, p) / std::max(glm::length(b - a), 1e-300);
        const double d2 = PolygonMath::Orient(b, c, p) / std::max(glm::length(c - b), 1e-300);
        const double d3 = PolygonMath::Orient(c, a, p) / std::max(glm::length(a - c), 1e-300);
        if (d1 >= -slack && d2 >= -slack && d3 >= -slack) return false;
    }
    return true;
}

} // namespace

bool EarClipper::Triangulate(const DPoly& poly, std::vector<Tri>& out, double eps) {
    out.clear();
    if (poly.size() < 3) return false;
    std::vector<int> ring(poly.size());
    for (std::size_t i = 0; i < ring.size(); ++i) ring[i] = static_cast<int>(i);
    while (ring.size() > 3) {
        const std::size_t n = ring.size();
        std::size_t best = n;
        double bestQuality = -1.0;
        // The loose pass runs only when the strict one found no ear, so near-touching corners are
        // accepted as a last resort.
        for (bool strict : {true, false}) {
            for (std::size_t i = 0; i < n; ++i) {
                if (!IsEar(poly, ring, i, eps, strict)) continue;
                const double q = Quality(poly[static_cast<std::size_t>(ring[(i + n - 1) % n])],
                                         poly[static_cast<std::size_t>(ring[i])],
                                         poly[static_cast<std::size_t>(ring[(i + 1) % n])]);
                if (q > bestQuality) {
                    bestQuality = q;
                    best = i;
                }
            }
            if (best < n) break;
        }
        if (best == n) {
            out.clear();
            return false;
        }
        out.push_back({ring[(best + n - 1) % n], ring[best], ring[(best + 1) % n]});
        ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(best));
    }
    // The last three corners never went through IsEar, so their winding is checked here.
    if (PolygonMath::Orient(poly[static_cast<std::size_t>(ring[0])], poly[static_cast<std::size_t>(ring[1])],
                            poly[static_cast<std::size_t>(ring[2])]) <= 0.0) {
        out.clear();
        return false;
    }
    out.push_back({ring[0], ring[1], ring[2]});
    return true;
}

} // namespace shatter
