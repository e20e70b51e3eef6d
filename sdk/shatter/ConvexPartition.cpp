/*
 * Joins and cuts convex polygons. Merge() works on rings of indices into the points, so a shared
 * edge is found by comparing integers, and it looks up coordinates for output only at the end;
 * TryUnion() and Split() work on coordinates directly. The rings must be counter-clockwise, as the
 * turn tests depend on it.
 */
#include "sdk/shatter/ConvexPartition.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace shatter {
namespace {

using Ring = std::vector<int>;

// Scaling by the length of c - a makes eps a distance: with length 10 and eps 0.001, an Orient of
// -0.01 still passes, a corner 0.001 on the wrong side. Straight corners pass too.
bool ConvexAt(const DPoly& pts, const Ring& ring, std::size_t i, double eps) {
    const std::size_t n = ring.size();
    const glm::dvec2 a = pts[static_cast<std::size_t>(ring[(i + n - 1) % n])];
    const glm::dvec2 b = pts[static_cast<std::size_t>(ring[i])];
    const glm::dvec2 c = pts[static_cast<std::size_t>(ring[(i + 1) % n])];
    return PolygonMath::Orient(a, b, c) >= -eps * glm::length(c - a);
}

// Position of edge u -> v in the ring, or ring.size().
std::size_t FindEdge(const Ring& ring, int u, int v) {
    for (std::size_t i = 0; i < ring.size(); ++i)
        if (ring[i] == u && ring[(i + 1) % ring.size()] == v) return i;
    return ring.size();
}

} // namespace

std::vector<DPoly> ConvexPartition::Merge(const DPoly& points, const std::vector<Tri>& triangles, double eps) {
    std::vector<Ring> rings;
    for (const Tri& t : triangles) rings.push_back({t[0], t[1], t[2]});
    bool merged = true;
    // Each pass makes at most one join and then restarts, because the erase shifts indices that
    // the loops hold.
    while (merged) {
        merged = false;
        for (std::size_t a = 0; a < rings.size() && !merged; ++a) {
            for (std::size_t e = 0; e < rings[a].size() && !merged; ++e) {
                const int u = rings[a][e], v = rings[a][(e + 1) % rings[a].size()];
                for (std::size_t b = 0; b < rings.size() && !merged; ++b) {
                    if (b == a) continue;
                    // Neighbours of the same winding run along a shared edge in opposite
                    // directions, hence v before u. Triangles {0,1,2} and {0,2,3} meet at 2 -> 0
                    // and 0 -> 2 and join to {0,1,2,3}.
                    const std::size_t f = FindEdge(rings[b], v, u);
                    if (f == rings[b].size()) continue;
                    // a from v round to u, then b's corners strictly between u and v.
                    Ring joined;
                    const Ring& ra = rings[a];
                    const Ring& rb = rings[b];
                    for (std::size_t k = 0; k < ra.size(); ++k) joined.push_back(ra[(e + 1 + k) % ra.size()]);
                    for (std::size_t k = 2; k < rb.size(); ++k) joined.push_back(rb[(f + k) % rb.size()]);
                    // Only the corners at u and v change.
                    const std::size_t atV = 0, atU = ra.size() - 1;
                    if (!ConvexAt(points, joined, atV, eps) || !ConvexAt(points, joined, atU, eps)) continue;
                    // Stored before the erase, which would move ring a down when b comes before
                    // it.
                    rings[a] = std::move(joined);
                    rings.erase(rings.begin() + static_cast<std::ptrdiff_t>(b));
                    merged = true;
                }
            }
        }
    }
    std::vector<DPoly> out;
    for (const Ring& r : rings) {
        DPoly p;
        for (int i : r) p.push_back(points[static_cast<std::size_t>(i)]);
        out.push_back(std::move(p));
    }
    return out;
}

// The hull has the area of both together only if their union is already convex. Two unit squares
// side by side give 2 and 2; slide one up by half and the hull is 2.5, so they are refused. out is
// written only on success.
bool ConvexPartition::TryUnion(const DPoly& a, const DPoly& b, double eps, DPoly& out) {
    DPoly all = a;
    all.insert(all.end(), b.begin(), b.end());
    DPoly hull = PolygonMath::ConvexHull(std::move(all), eps);
    const double sum = std::abs(PolygonMath::SignedArea(a)) + std::abs(PolygonMath::SignedArea(b));
    const double hullArea = PolygonMath::SignedArea(hull);
    if (hull.size() < 3 || std::abs(hullArea - sum) > 1e-9 * sum) return false;
    out = std::move(hull);
    return true;
}

std::vector<DPoly> ConvexPartition::Split(const DPoly& convex, int maxVertices) {
    // Below 3 the loop would not end: a triangle cut this way gives back a triangle.
    const std::size_t limit = static_cast<std::size_t>(std::max(maxVertices, 3));
    std::vector<DPoly> out, todo{convex};
    while (!todo.empty()) {
        DPoly p = std::move(todo.back());
        todo.pop_back();
        const std::size_t n = p.size();
        if (n <= limit) {
            out.push_back(std::move(p));
            continue;
        }
        // Of the chords that halve the corner count, the shortest keeps both halves compact.
        std::size_t bestStart = 0;
        double bestLen = INFINITY;
        const std::size_t half = n / 2;
        for (std::size_t s = 0; s < n; ++s) {
            const double len = glm::length(p[(s + half) % n] - p[s]);
            if (len < bestLen) {
                bestLen = len;
                bestStart = s;
            }
        }
        DPoly first, second;
        for (std::size_t k = 0; k <= half; ++k) first.push_back(p[(bestStart + k) % n]);
        // Both halves keep the ends of the chord: 8 corners become 5 and 5, and with a limit of 4
        // each 5 becomes 3 and 4.
        for (std::size_t k = half; k <= n; ++k) second.push_back(p[(bestStart + k) % n]);
        todo.push_back(std::move(second));
        todo.push_back(std::move(first));
    }
    return out;
}

} // namespace shatter
