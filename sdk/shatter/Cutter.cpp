/*
 * Cuts an outline into convex fragments with texture coordinates. Cutter::Cut checks the
 * parameters, Prepare() tidies the outline into a counter-clockwise Region, CutRegion() cuts it
 * into Voronoi cells or triangles, and each further step cuts the pieces again as regions of their
 * own. MakeFragment() then rounds the results to float; the cutting before it is done in double,
 * with tolerances scaled to the region's extent. One random generator runs through all steps, so
 * an added or removed draw changes the cuts after it.
 */
#include "sdk/shatter/Cutter.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <string>

#include "engine/core/Log.h"
#include "sdk/shatter/ConvexPartition.h"
#include "sdk/shatter/EarClipper.h"
#include "sdk/shatter/PolygonMath.h"
#include "sdk/shatter/ShatterRandom.h"
#include "sdk/shatter/TriangleMesh.h"

namespace shatter {
namespace {

using engine::Log;

// Filled by MakeRegion() so that the fields agree: area sets the point spacing, extent the
// tolerances, and lo and hi the box that random points are drawn from.
struct Region {
    DPoly outline; // counter-clockwise, cleaned
    double area = 0.0;
    double extent = 0.0; // the larger side of the bounding box
    glm::dvec2 lo{0.0}, hi{0.0};
};

void Bounds(const DPoly& poly, glm::dvec2& lo, glm::dvec2& hi) {
    // An empty polygon gives a zero box, which Prepare() relies on: it measures before it counts
    // the points.
    lo = hi = poly.empty() ? glm::dvec2(0.0) : poly[0];
    for (const glm::dvec2& p : poly) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
}

// Expects counter-clockwise points; clockwise ones would give a negative area, and the spacing
// takes its square root.
Region MakeRegion(DPoly poly) {
    Region r;
    r.outline = std::move(poly);
    r.area = PolygonMath::SignedArea(r.outline);
    Bounds(r.outline, r.lo, r.hi);
    r.extent = std::max(r.hi.x - r.lo.x, r.hi.y - r.lo.y);
    return r;
}

// Checks and tidies the outline; logs and returns false when it cannot be cut.
bool Prepare(const Outline& outline, Region& out) {
    const auto& pts = outline.points();
    DPoly poly;
    poly.reserve(pts.size());
    for (const glm::vec2& p : pts) {
        // Tested first, since comparisons with NaN are false and the size checks below could let
        // it through.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            Log::Error("Shatter: outline has a point that is not a finite number");
            return false;
        }
        poly.emplace_back(p.x, p.y);
    }
    glm::dvec2 lo, hi;
    Bounds(poly, lo, hi);
    const double extent = std::max(hi.x - lo.x, hi.y - lo.y);
    if (pts.size() < 3 || extent <= 0.0) {
        Log::Error("Shatter: outline has fewer than 3 distinct points (" + std::to_string(pts.size()) + " given)");
        return false;
    }
    if (extent < Cutter::kMinExtent) {
        Log::Error("Shatter: outline is too small to cut (" + std::to_string(extent) + " units)");
        return false;
    }
    // Float input: closer than a millionth of the size is the same point or on the same line.
    DPoly clean = PolygonMath::Clean(poly, 1e-6 * extent);
    if (clean.size() < 3) {
        Log::Error("Shatter: outline has no area (its points lie on one line)");
        return false;
    }
    // Counted after cleaning, so repeated points and points along a straight side do not use up
    // the limit.
    if (clean.size() > static_cast<std::size_t>(Cutter::kMaxOutlinePoints)) {
        Log::Error("Shatter: outline has " + std::to_string(clean.size()) + " corners, more than " +
                   std::to_string(Cutter::kMaxOutlinePoints));
        return false;
    }
    double area = PolygonMath::SignedArea(clean);
    // Relative to the size squared: an outline 10 units wide needs more than 1e-8 square units.
    if (std::abs(area) <= 1e-10 * extent * extent) {
        Log::Error("Shatter: outline has no area");
        return false;
    }
    // The turn tests and area checks assume counter-clockwise order from here on.
    if (area < 0.0) std::reverse(clean.begin(), clean.end());
    if (!PolygonMath::IsSimple(clean, 1e-9 * extent)) {
        Log::Error("Shatter: outline crosses or touches itself");
        return false;
    }
    out = MakeRegion(std::move(clean));
    return true;
}

// Random points inside a region, kept apart so no fragment is a sliver; the spacing shrinks
// when the region is too crowded for it. `accept` has the final say on a candidate.
template <class Accept>
std::vector<glm::dvec2> Scatter(const Region& region, int count, double spacing, ShatterRandom& rng,
                                Accept&& accept) {
    std::vector<glm::dvec2> out;
    const int perTry = 32;
    // Bounds the work when the region fills little of its box: 10 points get at most 30000 tries.
    long long budget = 2000LL * count + 10000;
    int misses = 0;
    while (static_cast<int>(out.size()) < count && budget-- > 0) {
        const glm::dvec2 p(rng.Range(region.lo.x, region.hi.x), rng.Range(region.lo.y, region.hi.y));
        bool ok = PolygonMath::Contains(region.outline, p);
        for (std::size_t i = 0; ok && i < out.size(); ++i) ok = glm::length(p - out[i]) >= spacing;
        // Asked last, because accept may act on the point, as CutTriangles() does by inserting it;
        // a true answer must mean the point is taken.
        if (ok) ok = accept(p, spacing);
        if (ok) {
            out.push_back(p);
            misses = 0;
        } else if (++misses >= perTry) {
            // 32 misses in a row shrink the spacing for the rest of the call: 2.5 becomes 1.75,
            // then 1.225.
            spacing *= 0.7;
            misses = 0;
        }
    }
    if (static_cast<int>(out.size()) < count)
        Log::Warning("Shatter: placed " + std::to_string(out.size()) + " of " + std::to_string(count) + " cut points");
    return out;
}

std::vector<DPoly> ConvexParts(const Region& region) {
    const double eps = 1e-9 * region.extent;
    if (PolygonMath::IsConvex(region.outline, eps)) return {region.outline};
    std::vector<Tri> tris;
    if (!EarClipper::Triangulate(region.outline, tris, eps)) return {};
    return ConvexPartition::Merge(region.outline, tris, eps);
}

// Each cell starts as the whole region and is clipped against the other seeds, one convex part at
// a time so that the pieces stay convex. A concave region may thus yield more pieces than sites.
std::vector<DPoly> CutVoronoi(const Region& region, int sites, ShatterRandom& rng) {
    const double eps = 1e-9 * region.extent;
    std::vector<DPoly> parts = ConvexParts(region);
    // With one site or none there is nothing to divide, but a concave region still comes back as
    // its convex parts.
    if (parts.empty() || sites <= 1) return parts;
    // Half the side of a square holding one site's share: area 100 with 4 sites gives 25 each,
    // side 5, spacing 2.5.
    const std::vector<glm::dvec2> seeds = Scatter(region, sites, 0.5 * std::sqrt(region.area / sites), rng,
                                                  [](glm::dvec2, double) { return true; });
    const double minArea = 1e-12 * region.extent * region.extent;
    std::vector<DPoly> out;
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        std::vector<DPoly> cell;
        for (const DPoly& part : parts) {
            DPoly piece = part;
            for (std::size_t j = 0; j < seeds.size() && piece.size() >= 3; ++j) {
                if (j == i) continue;
                // The half-plane nearer seed i than seed j.
                const glm::dvec2 normal = seeds[j] - seeds[i];
                // For seeds (0,0) and (4,0) the normal is (4,0) and the limit 8, which keeps x up
                // to 2.
                const glm::dvec2 mid = (seeds[i] + seeds[j]) * 0.5;
                piece = PolygonMath::ClipHalfPlane(piece, normal, glm::dot(normal, mid));
            }
            piece = PolygonMath::Clean(piece, eps);
            // A part that a cell barely touches leaves next to no area; at extent 10, anything up
            // to 1e-10 is dropped.
            if (piece.size() >= 3 && PolygonMath::SignedArea(piece) > minArea) cell.push_back(std::move(piece));
        }
        // Parts of one cell on both sides of a partition edge join again where that stays convex.
        for (bool joined = true; joined;) {
            joined = false;
            for (std::size_t a = 0; a < cell.size() && !joined; ++a)
                for (std::size_t b = a + 1; b < cell.size() && !joined; ++b) {
                    DPoly u;
                    if (ConvexPartition::TryUnion(cell[a], cell[b], eps, u)) {
                        cell[a] = std::move(u);
                        // b is after a, so the erase leaves cell[a] in place. The search starts
                        // over because the larger piece may now join one refused before.
                        cell.erase(cell.begin() + static_cast<std::ptrdiff_t>(b));
                        joined = true;
                    }
                }
        }
        for (DPoly& p : cell) out.push_back(std::move(p));
    }
    return out;
}

std::vector<DPoly> CutTriangles(const Region& region, int points, ShatterRandom& rng) {
    const double eps = 1e-9 * region.extent;
    std::vector<Tri> tris;
    if (!EarClipper::Triangulate(region.outline, tris, eps)) return {};
    TriangleMesh mesh(region.outline, tris, eps);
    // Ear clipping can leave needles; the Delaunay pass gives the corners better shaped triangles
    // before points are added.
    mesh.MakeDelaunay();
    if (points > 0) {
        const double spacing = 0.5 * std::sqrt(region.area / (points + 1));
        // The returned list is not needed: the callback inserts each point at once, so the next
        // Locate() works on the refined mesh.
        Scatter(region, points, spacing, rng, [&](glm::dvec2 p, double r) {
            // Away from the corners and edges of the outline too, or thin triangles result.
            for (const glm::dvec2& q : mesh.points())
                if (glm::length(p - q) < r) return false;
            if (PolygonMath::DistanceToBoundary(region.outline, p) < 0.5 * r) return false;
            const int tri = mesh.Locate(p, 1e-3 * r);
            if (tri < 0) return false;
            mesh.Insert(tri, p);
            return true;
        });
    }
    std::vector<DPoly> out;
    out.reserve(mesh.triangleCount());
    for (std::size_t i = 0; i < mesh.triangleCount(); ++i) out.push_back(mesh.TrianglePoints(i));
    return out;
}

std::vector<DPoly> CutRegion(ShatterType type, const Region& region, int points, ShatterRandom& rng) {
    return type == ShatterType::Voronoi ? CutVoronoi(region, points, rng) : CutTriangles(region, points, rng);
}

// What one more step would make, to refuse it before doing the work.
std::size_t NextStepCount(ShatterType type, const std::vector<DPoly>& pieces, int points) {
    // An upper bound, as Scatter() may place fewer points. Ten triangles with 2 points each count
    // 10 * (1 + 4) = 50. Pieces have at least 3 corners, so size - 2 does not wrap.
    std::size_t total = 0;
    for (const DPoly& p : pieces) {
        if (type == ShatterType::Voronoi)
            total += static_cast<std::size_t>(std::max(points, 1));
        else
            total += p.size() - 2 + 2 * static_cast<std::size_t>(std::max(points, 0));
    }
    return total;
}

// Rounds to float and then drops any corner that no longer turns left, so the fragment is
// strictly convex in the coordinates it is handed out in (Box2D rejects anything less).
bool MakeFragment(const DPoly& poly, glm::dvec2 rectMin, glm::dvec2 rectSize, glm::dvec2 uvMin, glm::dvec2 uvSpan,
                  Fragment& f) {
    DPoly rounded;
    rounded.reserve(poly.size());
    // The round trip through float puts the turn tests on the exact values handed out.
    for (const glm::dvec2& p : poly) rounded.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
    for (bool changed = true; changed && rounded.size() >= 3;) {
        changed = false;
        for (std::size_t i = 0; i < rounded.size() && rounded.size() >= 3; ++i) {
            const std::size_t n = rounded.size();
            const glm::dvec2 a = rounded[(i + n - 1) % n], b = rounded[i], c = rounded[(i + 1) % n];
            // For (0,0), (1,0), (2,0), (2,2) the corner (1,0) has a cross product of 0 and goes.
            // The scan restarts after a removal, since the neighbours now turn differently.
            if (a == b || PolygonMath::Cross(b - a, c - b) <= 0.0) {
                rounded.erase(rounded.begin() + static_cast<std::ptrdiff_t>(i));
                changed = true;
                break;
            }
        }
    }
    if (rounded.size() < 3) return false;
    // Cut() passes the same Fragment again after moving from it, so it is reset here.
    f = Fragment{};
    f.points.reserve(rounded.size());
    f.uvs.reserve(rounded.size());
    for (const glm::dvec2& p : rounded) {
        f.points.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
        // Linear across the rectangle: with x from 0 to 4 and u from 0.5 to 1, x = 1 gives 0.5 +
        // 0.25 * 0.5 = 0.625. Points outside the rectangle are not clamped.
        const glm::dvec2 uv = uvMin + (p - rectMin) / rectSize * uvSpan;
        f.uvs.emplace_back(static_cast<float>(uv.x), static_cast<float>(uv.y));
    }
    const glm::dvec2 c = PolygonMath::Centroid(rounded);
    f.centroid = glm::vec2(static_cast<float>(c.x), static_cast<float>(c.y));
    f.area = static_cast<float>(PolygonMath::SignedArea(rounded));
    return true;
}

} // namespace

// Numbers out of range are logged and replaced; an invalid type, an unusable outline or a failed
// first cut gives an empty list.
std::vector<Fragment> Cutter::Cut(const Outline& outline, const ShatterParams& params) {
    if (params.type != ShatterType::Triangle && params.type != ShatterType::Voronoi) {
        Log::Error("Shatter: invalid shatter type " + std::to_string(static_cast<int>(params.type)));
        return {};
    }
    int maxFragments = params.maxFragments;
    if (maxFragments < 1) {
        Log::Error("Shatter: maxFragments " + std::to_string(maxFragments) + " is below 1, using 1024");
        maxFragments = 1024;
    }
    int points = params.extraPoints;
    if (points < 0) {
        Log::Error("Shatter: extraPoints " + std::to_string(points) + " is negative, using 0");
        points = 0;
    }
    int steps = params.subshatterSteps;
    if (steps < 0) {
        Log::Error("Shatter: subshatterSteps " + std::to_string(steps) + " is negative, using 0");
        steps = 0;
    }
    int maxVertices = params.maxVertices;
    // Zero or less means no limit on corners, so only 1 and 2 are raised.
    if (maxVertices > 0 && maxVertices < 3) {
        Log::Error("Shatter: maxVertices " + std::to_string(maxVertices) + " is below 3, using 3");
        maxVertices = 3;
    }

    Region region;
    if (!Prepare(outline, region)) return {};
    // Voronoi gives a fragment per point, triangles two per point besides the corners' own.
    const int cornerTriangles = static_cast<int>(region.outline.size()) - 2;
    // With 20 fragments and 6 corners, the corners' own triangles take 4 and leave room for (20 -
    // 4) / 2 = 8 points. Many corners can make this negative, hence the floor of 0.
    const int pointLimit = params.type == ShatterType::Voronoi ? maxFragments
                                                               : std::max(0, (maxFragments - cornerTriangles) / 2);
    if (points > pointLimit) {
        Log::Warning("Shatter: extraPoints " + std::to_string(points) + " lowered to " + std::to_string(pointLimit) +
                     " to stay within " + std::to_string(maxFragments) + " fragments");
        points = pointLimit;
    }
    ShatterRandom rng(params.seed);
    std::vector<DPoly> pieces = CutRegion(params.type, region, points, rng);
    if (pieces.empty()) {
        Log::Error("Shatter: the outline could not be cut (rounding left no ear to clip)");
        return {};
    }
    for (int step = 0; step < steps; ++step) {
        const std::size_t next = NextStepCount(params.type, pieces, points);
        // The step is refused as a whole and the pieces so far are kept, so no step is left half
        // done.
        if (next > static_cast<std::size_t>(maxFragments)) {
            Log::Warning("Shatter: subdivision stopped after " + std::to_string(step) + " of " +
                         std::to_string(steps) + " steps (" + std::to_string(next) + " fragments is more than " +
                         std::to_string(maxFragments) + ")");
            break;
        }
        std::vector<DPoly> finer;
        for (const DPoly& piece : pieces) {
            std::vector<DPoly> sub = CutRegion(params.type, MakeRegion(piece), points, rng);
            if (sub.empty()) sub.push_back(piece); // keep the piece whole rather than lose its area
            for (DPoly& s : sub) finer.push_back(std::move(s));
        }
        pieces = std::move(finer);
    }

    const double eps = 1e-9 * region.extent;
    glm::dvec2 rectMin(params.uv.rectMin), rectMax(params.uv.rectMax);
    const bool noRect = rectMin == glm::dvec2(0.0) && rectMax == glm::dvec2(0.0);
    // Written as a negation so that NaN also lands here. An all-zero rectangle counts as not given
    // and falls back without an error.
    if (!(rectMax.x > rectMin.x && rectMax.y > rectMin.y)) {
        if (!noRect) Log::Error("Shatter: sprite rectangle has no area, using the outline's bounds");
        rectMin = region.lo;
        rectMax = region.hi;
        // A flat side of the bounds cannot be divided by.
        if (rectMax.x <= rectMin.x) rectMax.x = rectMin.x + 1.0;
        if (rectMax.y <= rectMin.y) rectMax.y = rectMin.y + 1.0;
    }
    const glm::dvec2 uvMin(params.uv.uvAtMin);
    const glm::dvec2 uvSpan = glm::dvec2(params.uv.uvAtMax) - uvMin;

    std::vector<Fragment> out;
    out.reserve(pieces.size());
    Fragment f;
    for (const DPoly& piece : pieces) {
        DPoly clean = PolygonMath::Clean(piece, eps);
        if (clean.size() < 3) continue;
        std::vector<DPoly> parts;
        // Splitting comes before the rounding, so that MakeFragment() tests each part in its final
        // form.
        if (maxVertices > 0 && clean.size() > static_cast<std::size_t>(maxVertices))
            parts = ConvexPartition::Split(clean, maxVertices);
        else
            parts.push_back(std::move(clean));
        for (const DPoly& part : parts)
            if (MakeFragment(part, rectMin, rectMax - rectMin, uvMin, uvSpan, f)) out.push_back(std::move(f));
    }
    return out;
}

} // namespace shatter
