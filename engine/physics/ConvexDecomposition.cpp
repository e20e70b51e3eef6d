/*
 * Cuts an outline into convex counter-clockwise polygons small enough for Box2D, and computes
 * small hulls by Box2D's own rules. Decompose cleans the outline, then picks the cheapest route
 * that fits: a convex outline is only split by size, a concave one is ear-clipped into triangles
 * that are merged again, and one that cannot be clipped is replaced by its hull. The helpers share
 * one area tolerance and read a positive turn as convex, so the winding must be fixed before they
 * run. Hull works separately, in float and with a welding distance.
 */
#include "engine/physics/ConvexDecomposition.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

namespace engine {
namespace {

// Outlines bigger than this are not ear-clipped (cubic cost); their hull is used instead.
constexpr size_t kMaxClipPoints = 512;

// Twice the signed area of triangle o, a, b: positive when the path turns left. For (0,0), (1,0),
// (0,1) it is 1. Doubles keep digits that float products would lose.
double Cross(Vec2 o, Vec2 a, Vec2 b) {
    return (double(a.x) - o.x) * (double(b.y) - o.y) - (double(a.y) - o.y) * (double(b.x) - o.x);
}

// The shoelace sum, positive for counter-clockwise order; it is also how Decompose detects the
// winding.
double SignedArea(const std::vector<Vec2>& p) {
    double s = 0;
    for (size_t i = 0, n = p.size(); i < n; ++i) {
        const Vec2& a = p[i];
        const Vec2& b = p[(i + 1) % n];
        s += double(a.x) * b.y - double(b.x) * a.y;
    }
    return s * 0.5;
}

// Drops repeated points and points on the line through their neighbours, until none is left.
std::vector<Vec2> Clean(std::vector<Vec2> p, double eps) {
    bool changed = true;
    // Removing a point gives its neighbours new corners, which may now be flat, so passes repeat
    // until one removes nothing.
    while (changed && p.size() >= 3) {
        changed = false;
        for (size_t i = 0; i < p.size() && p.size() >= 3; ++i) {
            size_t n = p.size();
            const Vec2& prev = p[(i + n - 1) % n];
            const Vec2& cur = p[i];
            const Vec2& next = p[(i + 1) % n];
            bool same = glm::length(cur - next) * glm::length(cur - next) <= eps;
            if (same || std::fabs(Cross(prev, cur, next)) <= eps) {
                p.erase(p.begin() + static_cast<long>(i));
                changed = true;
                // At index 0 this wraps round, and the loop's ++i brings it back to 0; unsigned
                // arithmetic makes that well defined. The references above are stale after the
                // erase and must not be used here.
                --i;
            }
        }
    }
    return p;
}

// Tests the turns only. A star-shaped loop can turn left at each corner and still cross itself, so
// Simple must have passed first.
bool ConvexCcw(const std::vector<Vec2>& p, double eps) {
    for (size_t i = 0, n = p.size(); i < n; ++i)
        if (Cross(p[(i + n - 1) % n], p[i], p[(i + 1) % n]) < -eps) return false;
    return true;
}

// A convex counter-clockwise polygon cut into fans of at most kMaxVertices points.
void SplitConvex(const std::vector<Vec2>& p, std::vector<std::vector<Vec2>>& out) {
    const size_t max = ConvexDecomposition::kMaxVertices;
    if (p.size() <= max) {
        out.push_back(p);
        return;
    }
    // Each piece is p[0] plus a run of up to seven points, and the next run starts on the last
    // point of this one so that they share a diagonal. Ten points give 0 to 7, then 0, 7, 8, 9.
    size_t start = 1;
    while (start + 1 < p.size()) {
        std::vector<Vec2> piece{p[0]};
        size_t end = std::min(start + max - 2, p.size() - 1);
        for (size_t i = start; i <= end; ++i) piece.push_back(p[i]);
        out.push_back(std::move(piece));
        start = end;
    }
}

// Whether segments ab and cd meet (touching counts).
bool SegmentsMeet(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    // Opposite signs on both segments mean a proper crossing. A zero means an end lies on the
    // other's line, and `on` then checks that it lies within the segment.
    double d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    auto on = [](Vec2 p, Vec2 q, Vec2 r, double cr) { // r on segment pq
        return cr == 0 && std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
               r.y <= std::max(p.y, q.y);
    };
    return on(c, d, a, d1) || on(c, d, b, d2) || on(a, b, c, d3) || on(a, b, d, d4);
}

// Compares each pair of edges, about 130,000 for 512 points, which is why the caller tests the
// point count first.
bool Simple(const std::vector<Vec2>& p) {
    const size_t n = p.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            if (j == i + 1 || (i == 0 && j == n - 1)) continue; // neighbours share a point
            if (SegmentsMeet(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n])) return false;
        }
    return true;
}

// Needs a counter-clockwise triangle. Points on the border count as inside, so an ear touching
// another vertex is refused.
bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

// Needs a simple counter-clockwise outline. Each pass cuts one corner off the index list, so the
// loop ends; false means that no corner qualified and `tris` is incomplete.
bool EarClip(const std::vector<Vec2>& p, double eps, std::vector<std::vector<int>>& tris) {
    std::vector<int> idx(p.size());
    for (size_t i = 0; i < p.size(); ++i) idx[i] = static_cast<int>(i);
    while (idx.size() > 3) {
        bool found = false;
        const size_t m = idx.size();
        for (size_t i = 0; i < m && !found; ++i) {
            int a = idx[(i + m - 1) % m], b = idx[i], c = idx[(i + 1) % m];
            // A reflex or flat corner cannot be an ear.
            if (Cross(p[a], p[b], p[c]) <= eps) continue;
            bool empty = true;
            for (int j : idx) {
                if (j == a || j == b || j == c) continue;
                if (InTriangle(p[j], p[a], p[b], p[c])) {
                    empty = false;
                    break;
                }
            }
            if (!empty) continue;
            tris.push_back({a, b, c});
            idx.erase(idx.begin() + static_cast<long>(i));
            found = true;
        }
        if (!found) return false;
    }
    if (Cross(p[idx[0]], p[idx[1]], p[idx[2]]) > eps) tris.push_back({idx[0], idx[1], idx[2]});
    return true;
}

// The polygon of index lists `a` and `b` joined along their shared edge, or empty when they
// share none or the union is not convex or has too many points.
std::vector<int> TryMerge(const std::vector<int>& a, const std::vector<int>& b, const std::vector<Vec2>& p, double eps) {
    const size_t na = a.size(), nb = b.size();
    for (size_t i = 0; i < na; ++i) {
        int u = a[i], v = a[(i + 1) % na];
        for (size_t j = 0; j < nb; ++j) {
            // Both polygons run counter-clockwise, so a shared edge appears as u to v in one and v
            // to u in the other. Joining {0,1,2} and {0,2,3} over edge 2-0 gives {0,1,2,3}.
            if (b[j] != v || b[(j + 1) % nb] != u) continue;
            std::vector<int> merged;
            for (size_t k = 0; k < na; ++k) merged.push_back(a[(i + 1 + k) % na]); // v … u
            for (size_t k = 2; k < nb; ++k) merged.push_back(b[(j + k) % nb]);     // after u, before v
            // Drop points left collinear by the join, then test convexity.
            for (size_t k = 0; k < merged.size() && merged.size() > 3;) {
                size_t n = merged.size();
                if (std::fabs(Cross(p[merged[(k + n - 1) % n]], p[merged[k]], p[merged[(k + 1) % n]])) <= eps)
                    merged.erase(merged.begin() + static_cast<long>(k));
                else ++k;
            }
            if (merged.size() > static_cast<size_t>(ConvexDecomposition::kMaxVertices)) return {};
            for (size_t k = 0, n = merged.size(); k < n; ++k)
                if (Cross(p[merged[(k + n - 1) % n]], p[merged[k]], p[merged[(k + 1) % n]]) < -eps) return {};
            return merged;
        }
    }
    return {};
}

// Monotone chain: sorted points are swept left to right for the lower side, then back for the
// upper. Popping on a turn of zero or less leaves out collinear points and yields
// counter-clockwise order.
std::vector<Vec2> HullOf(std::vector<Vec2> pts) {
    std::sort(pts.begin(), pts.end(), [](const Vec2& l, const Vec2& r) { return l.x < r.x || (l.x == r.x && l.y < r.y); });
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    if (pts.size() < 3) return pts;
    std::vector<Vec2> h(2 * pts.size());
    size_t k = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && Cross(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
        h[k++] = pts[i];
    }
    // t keeps the finished lower side from being popped during the way back.
    for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && Cross(h[k - 2], h[k - 1], pts[i - 1]) <= 0) --k;
        h[k++] = pts[i - 1];
    }
    // The sweep ends on its starting point, so the last entry is a repeat.
    h.resize(k - 1);
    return h;
}

} // namespace

std::vector<std::vector<Vec2>> ConvexDecomposition::Decompose(const std::vector<Vec2>& outline, bool* crossed) {
    if (crossed) *crossed = false;
    std::vector<std::vector<Vec2>> out;
    if (outline.size() < 3) return out;
    Vec2 lo = outline[0], hi = outline[0];
    for (const Vec2& v : outline) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y)) return out;
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    const double extent = std::max(double(hi.x - lo.x), double(hi.y - lo.y));
    // Cross yields an area, so the tolerance grows with the square of the size: 1e-7 for an
    // outline 10 units wide. A fixed value would flatten tiny outlines.
    const double eps = 1e-9 * extent * extent;
    std::vector<Vec2> p = Clean(outline, eps);
    if (p.size() < 3) return out;
    std::vector<Vec2> hull = HullOf(p);
    if (hull.size() < 3 || std::fabs(SignedArea(hull)) <= eps) return out; // all on a line
    auto useHull = [&] {
        // Set whenever the hull is used, so also for an outline over the point limit or one that
        // EarClip gave up on.
        if (crossed) *crossed = true;
        SplitConvex(hull, out);
        return out;
    };
    if (p.size() > kMaxClipPoints || !Simple(p)) return useHull();
    if (SignedArea(p) < 0) std::reverse(p.begin(), p.end());
    if (ConvexCcw(p, eps)) {
        SplitConvex(p, out);
        return out;
    }
    std::vector<std::vector<int>> polys;
    if (!EarClip(p, eps, polys)) return useHull();
    // Hertel–Mehlhorn: remove diagonals while the pieces stay convex and small enough.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < polys.size() && !merged; ++i)
            for (size_t j = i + 1; j < polys.size() && !merged; ++j) {
                std::vector<int> m = TryMerge(polys[i], polys[j], p, eps);
                if (m.empty()) continue;
                polys[i] = std::move(m);
                polys.erase(polys.begin() + static_cast<long>(j));
                // The erase shifts the indices, so the search starts afresh. Each merge leaves one
                // polygon fewer, which bounds the loop.
                merged = true;
            }
    }
    for (const auto& poly : polys) {
        std::vector<Vec2> piece;
        for (int i : poly) piece.push_back(p[i]);
        out.push_back(std::move(piece));
    }
    return out;
}

int ConvexDecomposition::Hull(const Vec2* points, int count, float weld, Vec2* out) {
    // The same welding and gift wrapping as b2PolygonShape::Set, so a hull accepted here is
    // one Box2D accepts.
    std::array<Vec2, kMaxVertices> ps;
    int n = 0;
    const float weld2 = weld * weld;
    // Stops at eight distinct points; later ones are not looked at.
    for (int i = 0; i < count && n < kMaxVertices; ++i) {
        const Vec2 v = points[i];
        if (!std::isfinite(v.x) || !std::isfinite(v.y)) return 0;
        bool unique = true;
        for (int j = 0; j < n && unique; ++j) {
            Vec2 d = v - ps[j];
            if (d.x * d.x + d.y * d.y < weld2) unique = false;
        }
        if (unique) ps[n++] = v;
    }
    if (n < 3) return 0;
    // The rightmost point, the lowest on a tie, is certain to be a hull corner.
    int i0 = 0;
    for (int i = 1; i < n; ++i)
        if (ps[i].x > ps[i0].x || (ps[i].x == ps[i0].x && ps[i].y < ps[i0].y)) i0 = i;
    std::array<int, kMaxVertices> hull;
    int m = 0;
    int ih = i0;
    for (;;) {
        // Rounding could keep the walk from returning to its start; this bounds it.
        if (m >= n) return 0;
        hull[m] = ih;
        int ie = 0;
        for (int j = 1; j < n; ++j) {
            if (ie == ih) {
                ie = j;
                continue;
            }
            Vec2 r = ps[ie] - ps[hull[m]];
            Vec2 v = ps[j] - ps[hull[m]];
            float c = r.x * v.y - r.y * v.x;
            // A point to the right of the line towards the candidate replaces it, so the rest end
            // up on the left. On a tie the farther point wins, which skips points in the middle of
            // an edge.
            if (c < 0.0f) ie = j;
            if (c == 0.0f && v.x * v.x + v.y * v.y > r.x * r.x + r.y * r.y) ie = j;
        }
        ++m;
        ih = ie;
        if (ie == i0) break;
    }
    if (m < 3) return 0;
    for (int i = 0; i < m; ++i) {
        out[i] = ps[hull[i]];
        Vec2 e = ps[hull[(i + 1) % m]] - ps[hull[i]];
        if (e.x * e.x + e.y * e.y <= FLT_EPSILON * FLT_EPSILON) return 0;
    }
    float area = 0.0f;
    for (int i = 1; i + 1 < m; ++i) {
        Vec2 e1 = out[i] - out[0], e2 = out[i + 1] - out[0];
        area += 0.5f * (e1.x * e2.y - e1.y * e2.x);
    }
    // The limit is about 4.8e-7: a right triangle with sides of 0.0005 has area 1.25e-7 and gives
    // 0. `out` has been written by then, so callers must go by the count.
    return area > 4.0f * FLT_EPSILON ? m : 0;
}

} // namespace engine
