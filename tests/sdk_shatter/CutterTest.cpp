/*
 * Cuts outlines of many shapes by the triangle and the Voronoi method and checks the pieces with
 * geometry worked out here in doubles. ExpectTiling is the centre of it: it tests each fragment
 * for shape, area, centroid and staying inside the outline, then compares the sum of the areas
 * with the whole. LogCapture catches what the cutter logs, so tests can also ask for an exact
 * number of errors and warnings. The remaining tests fix fragment counts, the effect of the seed,
 * repeated cutting, texture coordinates and the answers to bad outlines and parameters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <string>

#include "engine/core/Log.h"
#include "sdk/shatter/Cutter.h"

using shatter::Cutter;
using shatter::Fragment;
using shatter::Outline;
using shatter::ShatterParams;
using shatter::ShatterType;

namespace {

// Takes over the engine's log for its lifetime and puts the former sink back at the end. It must
// exist before the cut whose messages it counts. The sink holds a pointer to this object, so the
// object must stay where it was built. Messages are not passed on to the former sink, and levels
// other than error and warning are dropped.
class LogCapture {
public:
    LogCapture() {
        old_ = engine::Log::SetSink([this](engine::LogLevel level, const std::string& msg) {
            if (level == engine::LogLevel::Error) errors.push_back(msg);
            if (level == engine::LogLevel::Warning) warnings.push_back(msg);
        });
    }
    ~LogCapture() { engine::Log::SetSink(std::move(old_)); }
    std::vector<std::string> errors, warnings;

private:
    engine::Log::Sink old_;
};

// The checks below are written independently of the cutter's own geometry code.
using P = std::vector<glm::dvec2>;

// The cutter's points are floats; doubles keep the rounding of the checks themselves far below the
// tolerances.
P ToD(const std::vector<glm::vec2>& pts) {
    P out;
    for (const glm::vec2& p : pts) out.emplace_back(p.x, p.y);
    return out;
}

// Shoelace formula with a sign: positive for counter-clockwise points, negative for clockwise
// ones. The unit square from (0,0) by (1,0), (1,1) and (0,1) adds 0 + 1 + 1 + 0 and gives 1.
double Area(const P& p) {
    double a = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const glm::dvec2 u = p[i], v = p[(i + 1) % p.size()];
        a += u.x * v.y - u.y * v.x;
    }
    return a / 2;
}

// Cross product of the edges ab and bc: above 0 for a left turn, 0 when the three points lie in
// line, below 0 for a right turn. (0,0), (1,0), (1,1) gives 1.
double Turn(glm::dvec2 a, glm::dvec2 b, glm::dvec2 c) { return (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x); }

// Sutherland-Hodgman with the convex fragment as the window: correct for a concave subject.
P ClipBy(P subject, const P& convexWindow) {
    // Cuts the subject by the line through each window edge in turn and keeps what lies to its
    // left, so the window has to be counter-clockwise. The loop stops early once nothing is left.
    for (std::size_t i = 0; i < convexWindow.size() && !subject.empty(); ++i) {
        const glm::dvec2 a = convexWindow[i], b = convexWindow[(i + 1) % convexWindow.size()];
        auto side = [&](glm::dvec2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
        P next;
        for (std::size_t j = 0; j < subject.size(); ++j) {
            const glm::dvec2 p = subject[j], q = subject[(j + 1) % subject.size()];
            const double sp = side(p), sq = side(q);
            if (sp >= 0) next.push_back(p);
            // Adds the point where the edge crosses the line. With sp = 3 and sq = -1 it lies 3/4
            // of the way from p to q. One side is at least 0 and the other below it, so the
            // divisor cannot be 0.
            if ((sp >= 0) != (sq >= 0)) next.push_back(p + (q - p) * (sp / (sp - sq)));
        }
        subject = std::move(next);
    }
    return subject;
}

// Checks that the fragments tile the outline: each convex, counter-clockwise and inside it, with
// the areas adding up to the outline's.
void ExpectTiling(const std::vector<Fragment>& frags, const std::vector<glm::vec2>& outlinePts, int maxVertices,
                  const std::string& label) {
    P outline = ToD(outlinePts);
    double outlineArea = Area(outline);
    // Outlines may be given clockwise: the triangle in Shapes has an area of -0.75. Turning the
    // points round makes the area positive, which the tolerances below need.
    if (outlineArea < 0) {
        std::reverse(outline.begin(), outline.end());
        outlineArea = -outlineArea;
    }
    double sum = 0;
    for (std::size_t f = 0; f < frags.size(); ++f) {
        const Fragment& frag = frags[f];
        const P poly = ToD(frag.points);
        const std::string where = label + " fragment " + std::to_string(f);
        ASSERT_GE(poly.size(), 3u) << where;
        ASSERT_EQ(frag.uvs.size(), poly.size()) << where;
        // 0 means no limit on the corners of a fragment.
        if (maxVertices > 0) {
            EXPECT_LE(poly.size(), static_cast<std::size_t>(maxVertices)) << where;
        }
        const double a = Area(poly);
        EXPECT_GT(a, 0) << where << " is not counter-clockwise";
        // The tolerance grows with the outline, so the tiny box with its area of 2e-6 is held to
        // the same relative precision as the large shapes.
        EXPECT_NEAR(frag.area, a, 1e-5 * outlineArea) << where;
        // Strictly convex: every corner turns left (no straight or repeated corners).
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const glm::dvec2 u = poly[i], v = poly[(i + 1) % poly.size()], w = poly[(i + 2) % poly.size()];
            EXPECT_GT(Turn(u, v, w), 0) << where << " corner " << i;
        }
        // The part of the outline within the fragment must be as large as the fragment itself;
        // anything less means that the fragment reaches outside. Clipping a concave outline can
        // leave edges that run back over each other, but these add no area.
        const double inside = std::abs(Area(ClipBy(outline, poly)));
        EXPECT_NEAR(inside, a, 1e-5 * outlineArea) << where << " reaches outside the outline";
        glm::dvec2 c(0);
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const glm::dvec2 u = poly[i], v = poly[(i + 1) % poly.size()];
            // Each edge adds the sum of its ends, weighted by its shoelace term; the total is
            // divided by six times the area. For the unit square that is (3, 3) / 6 = (0.5, 0.5).
            c += (u + v) * (u.x * v.y - v.x * u.y);
        }
        c /= 6 * a;
        // A centroid is a length and not an area, so its tolerance follows the square root of the
        // area.
        EXPECT_NEAR(frag.centroid.x, c.x, 1e-4 * std::sqrt(outlineArea)) << where;
        EXPECT_NEAR(frag.centroid.y, c.y, 1e-4 * std::sqrt(outlineArea)) << where;
        sum += a;
    }
    EXPECT_NEAR(sum, outlineArea, 1e-4 * outlineArea) << label << ": fragments do not add up to the outline";
}

// An outline with what the count checks need to know about it: corners goes into the triangle
// formula, and convex decides whether the Voronoi count is exact.
struct Shape {
    const char* name;
    Outline outline;
    int corners; // after dropping repeated and collinear points
    bool convex;
};

std::vector<Shape> Shapes() {
    std::vector<glm::vec2> circle;
    for (int i = 0; i < 24; ++i) {
        const float t = static_cast<float>(i) * 6.2831853f / 24.0f;
        circle.emplace_back(0.7f * std::cos(t), 0.7f * std::sin(t));
    }
    // Besides plain shapes the list has a negative width, a clockwise order, concave corners, a
    // very small box and one far from the origin, where neighbouring floats are about 3e-5 apart.
    // The last has 7 points but 4 corners: two lie in the middle of a side and one repeats the
    // start.
    return {
        {"box", Outline::Box({2.0f, 1.0f}, {0.5f, -0.25f}), 4, true},
        {"mirrored box", Outline::Box({-1.2f, 0.8f}), 4, true},
        {"clockwise triangle", Outline::Polygon({{0, 0}, {0, 1.5f}, {1, 0}}), 3, true},
        {"L shape", Outline::Polygon({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}), 6, false},
        {"comb", Outline::Polygon({{0, 0}, {3, 0}, {3, 2}, {2, 2}, {2, 0.5f}, {1, 0.5f}, {1, 2}, {0, 2}}), 8, false},
        {"arrow", Outline::Polygon({{0, 0}, {1, 0.5f}, {0, 1}, {0.2f, 0.5f}}, {0.3f, 0.3f}), 4, false},
        {"circle", Outline::Polygon(circle), 24, true},
        {"tiny box", Outline::Box({0.001f, 0.002f}), 4, true},
        {"far away", Outline::Box({1.0f, 1.0f}, {500.0f, -300.0f}), 4, true},
        {"box with midpoints and closing point",
         Outline::Polygon({{0, 0}, {0.5f, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0.5f}, {0, 0}}), 4, true},
    };
}

// One way to cut a shape. extraPoints is the number of inner points for triangles and the number
// of sites for Voronoi cells; a maxVertices of 0 sets no limit.
struct CutSetup {
    ShatterType type;
    int extraPoints;
    int maxVertices;
    std::uint64_t seed;
};

std::string Label(const Shape& s, const CutSetup& c) {
    return std::string(s.name) + (c.type == ShatterType::Voronoi ? " voronoi" : " triangle") + " k=" +
           std::to_string(c.extraPoints) + " maxv=" + std::to_string(c.maxVertices) +
           " seed=" + std::to_string(c.seed);
}

TEST(Cutter, FragmentsTileEveryOutline) {
    // Includes the edges of the range: no extra point for triangles, a single Voronoi site, and a
    // cap of four corners, which forces larger cells to be split.
    const std::vector<CutSetup> setups = {
        {ShatterType::Triangle, 20, 8, 1}, {ShatterType::Triangle, 0, 8, 2},  {ShatterType::Triangle, 7, 8, 99},
        {ShatterType::Voronoi, 20, 8, 1},  {ShatterType::Voronoi, 20, 0, 5},  {ShatterType::Voronoi, 1, 8, 3},
        {ShatterType::Voronoi, 5, 4, 11},  {ShatterType::Voronoi, 60, 0, 12},
    };
    for (const Shape& shape : Shapes()) {
        for (const CutSetup& setup : setups) {
            ShatterParams params;
            params.type = setup.type;
            params.extraPoints = setup.extraPoints;
            params.maxVertices = setup.maxVertices;
            params.seed = setup.seed;
            const std::string label = Label(shape, setup);
            // A new capture for each cut, so a message is charged to the shape and setup that
            // caused it.
            LogCapture log;
            const std::vector<Fragment> frags = Cutter::Cut(shape.outline, params);
            EXPECT_TRUE(log.errors.empty()) << label;
            EXPECT_TRUE(log.warnings.empty()) << label;
            ExpectTiling(frags, shape.outline.points(), setup.maxVertices, label);

            const auto k = static_cast<std::size_t>(setup.extraPoints);
            // Splitting n corners with k inner points into triangles always gives n - 2 + 2k of
            // them: a box with 20 points gives 4 - 2 + 40 = 42.
            if (setup.type == ShatterType::Triangle) {
                EXPECT_EQ(frags.size(), static_cast<std::size_t>(shape.corners) - 2 + 2 * k) << label;
            } else if (shape.convex && setup.maxVertices == 0) {
                // In a convex outline each site owns one convex cell, so cells and sites match in
                // number. Even without sites there is one piece.
                EXPECT_EQ(frags.size(), std::max<std::size_t>(k, 1)) << label;
            } else {
                // A concave outline or a cap on corners can split a cell into several fragments,
                // so only the lower bound is fixed.
                EXPECT_GE(frags.size(), std::max<std::size_t>(k, 1)) << label;
            }
        }
    }
}

TEST(Cutter, FragmentsAreNotSlivers) {
    // Spread points and Delaunay flips keep every piece a fair share of the whole.
    for (ShatterType type : {ShatterType::Triangle, ShatterType::Voronoi}) {
        for (std::uint64_t seed = 1; seed <= 20; ++seed) {
            ShatterParams params;
            params.type = type;
            params.seed = seed;
            const Outline box = Outline::Box({1.0f, 1.0f});
            for (const Fragment& f : Cutter::Cut(box, params)) {
                // The box has an area of 1, so no piece may fall below a ten-thousandth of the
                // whole; the edge check below uses the same number as a length.
                EXPECT_GT(f.area, 1e-4f) << "seed " << seed;
                double shortest = INFINITY;
                for (std::size_t i = 0; i < f.points.size(); ++i)
                    shortest = std::min<double>(shortest, glm::length(f.points[i] - f.points[(i + 1) % f.points.size()]));
                EXPECT_GT(shortest, 1e-4) << "seed " << seed;
            }
        }
    }
}

TEST(Cutter, SameSeedSameFragmentsOtherSeedOthers) {
    const Outline shape = Outline::Polygon({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    for (ShatterType type : {ShatterType::Triangle, ShatterType::Voronoi}) {
        ShatterParams params;
        params.type = type;
        params.seed = 1234;
        const auto a = Cutter::Cut(shape, params);
        const auto b = Cutter::Cut(shape, params);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            // Compared without a tolerance: the same seed must repeat the cut exactly, not just
            // closely.
            EXPECT_EQ(a[i].points, b[i].points);
            EXPECT_EQ(a[i].uvs, b[i].uvs);
        }
        params.seed = 1235;
        const auto c = Cutter::Cut(shape, params);
        bool differs = c.size() != a.size();
        // A different count is proof enough. The loop runs only while the counts are equal, so
        // c[i] stays in range, and it stops at the first fragment that differs.
        for (std::size_t i = 0; !differs && i < a.size(); ++i) differs = a[i].points != c[i].points;
        EXPECT_TRUE(differs);
    }
}

// steps counts the cuts after the first one, so 3 Voronoi sites with 2 steps give 3 * 3 * 3 = 27
// pieces, and the 30 triangles of one step become 30 * 5 = 150 with two. When a level would pass
// the fragment limit, the cutter keeps the last full level and logs one warning.
TEST(Cutter, SubdivisionCutsEveryFragmentAgain) {
    struct Case {
        ShatterType type;
        int points, steps;
        std::size_t expected;
        bool stopped;
    };
    const std::vector<Case> cases = {
        // Box: 4 - 2 + 2*2 = 6 triangles, each 3 - 2 + 2*2 = 5.
        {ShatterType::Triangle, 2, 1, 30, false},
        {ShatterType::Triangle, 2, 2, 150, false},
        {ShatterType::Voronoi, 3, 2, 27, false},
        // 20 * 20 = 400 fits under 1024; a third level of 8000 does not.
        {ShatterType::Voronoi, 20, 3, 400, true},
    };
    const Outline box = Outline::Box({3.0f, 2.0f});
    for (const Case& c : cases) {
        ShatterParams params;
        params.type = c.type;
        params.extraPoints = c.points;
        params.subshatterSteps = c.steps;
        // Without a cap on corners no cell is split further, which keeps the Voronoi counts exact.
        params.maxVertices = 0;
        LogCapture log;
        const auto frags = Cutter::Cut(box, params);
        const std::string label = "k=" + std::to_string(c.points) + " steps=" + std::to_string(c.steps);
        EXPECT_EQ(frags.size(), c.expected) << label;
        EXPECT_EQ(log.warnings.size(), c.stopped ? 1u : 0u) << label;
        // The pieces are checked against the first outline, so every level of cutting must still
        // fill it, the stopped case included.
        ExpectTiling(frags, box.points(), 0, label);
    }
}

TEST(Cutter, TextureCoordinatesFollowTheSpriteRectangle) {
    // The box reaches from x 0 to 1 and y -0.5 to 0.5, less than the rectangle set below, so the
    // coordinates must come from the rectangle and not from the outline.
    const Outline box = Outline::Box({1.0f, 1.0f}, {0.5f, 0.0f});
    ShatterParams params;
    params.uv.rectMin = {-1.0f, -1.0f};
    params.uv.rectMax = {3.0f, 1.0f};
    params.uv.uvAtMin = {0.25f, 0.75f};
    params.uv.uvAtMax = {0.75f, 0.25f};
    const auto frags = Cutter::Cut(box, params);
    ASSERT_FALSE(frags.empty());
    for (const Fragment& f : frags)
        for (std::size_t i = 0; i < f.points.size(); ++i) {
            // The point (0.5, 0) gives u = 0.25 + 1.5 / 4 * 0.5 = 0.4375 and v = 0.75 - 1 / 2 *
            // 0.5 = 0.5.
            const glm::vec2 p = f.points[i];
            EXPECT_NEAR(f.uvs[i].x, 0.25f + (p.x + 1.0f) / 4.0f * 0.5f, 1e-6f);
            EXPECT_NEAR(f.uvs[i].y, 0.75f - (p.y + 1.0f) / 2.0f * 0.5f, 1e-6f);
        }

    // No rectangle: the outline's bounds, with the texture's top row at the top.
    params.uv = {};
    for (const Fragment& f : Cutter::Cut(box, params))
        for (std::size_t i = 0; i < f.points.size(); ++i) {
            // With the box's own bounds u equals x, and v runs from 0 at the top edge, y = 0.5, to
            // 1 at the bottom edge, y = -0.5.
            EXPECT_NEAR(f.uvs[i].x, f.points[i].x, 1e-6f);
            EXPECT_NEAR(f.uvs[i].y, 0.5f - f.points[i].y, 1e-6f);
        }
}

TEST(Cutter, DegenerateOutlinesGiveNoFragments) {
    std::vector<glm::vec2> manyCorners;
    // Evenly spaced on a circle, so no corner lies in line with its neighbours and the outline is
    // refused for their number alone.
    for (int i = 0; i < 600; ++i) {
        const float t = static_cast<float>(i) * 6.2831853f / 600.0f;
        manyCorners.emplace_back(std::cos(t), std::sin(t));
    }
    const float nan = std::nanf("");
    // Three kinds are refused here: outlines without a usable area, points that are not finite,
    // and shapes that cross or touch themselves. The one that touches itself has an area of 2, so
    // a test of the area would not catch it; its corner (1,1) comes twice, with others in between.
    const std::vector<std::pair<const char*, Outline>> cases = {
        {"no points", Outline::Polygon({})},
        {"one point", Outline::Polygon({{1, 1}})},
        {"two points", Outline::Polygon({{0, 0}, {1, 0}})},
        {"same point four times", Outline::Polygon({{1, 1}, {1, 1}, {1, 1}, {1, 1}})},
        {"collinear", Outline::Polygon({{0, 0}, {1, 1}, {2, 2}, {3, 3}})},
        {"folded back", Outline::Polygon({{0, 0}, {2, 0}, {1, 0}})},
        {"flat box", Outline::Box({2.0f, 0.0f})},
        {"zero box", Outline::Box({0.0f, 0.0f})},
        {"too small", Outline::Box({1e-7f, 1e-7f})},
        {"not a number", Outline::Polygon({{0, 0}, {1, 0}, {nan, 1}})},
        {"infinite", Outline::Polygon({{0, 0}, {INFINITY, 0}, {0, 1}})},
        {"bow tie", Outline::Polygon({{0, 0}, {1, 1}, {1, 0}, {0, 1}})},
        {"touches itself", Outline::Polygon({{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}, {1, 1}})},
        {"too many corners", Outline::Polygon(manyCorners)},
    };
    for (ShatterType type : {ShatterType::Triangle, ShatterType::Voronoi}) {
        for (const auto& [name, outline] : cases) {
            ShatterParams params;
            params.type = type;
            LogCapture log;
            EXPECT_TRUE(Cutter::Cut(outline, params).empty()) << name;
            // Exactly one error each: a refusal must be reported, and only once.
            EXPECT_EQ(log.errors.size(), 1u) << name;
        }
    }
}

// Bad numbers are logged and replaced so that the cut can go on; an unknown type is the one case
// that gives no fragments.
TEST(Cutter, BadParametersAreLoggedAndMadeSafe) {
    const Outline box = Outline::Box({1.0f, 1.0f});
    struct Case {
        const char* name;
        ShatterParams params;
        // The case with a cap of 2 corners also has 0 here, but is checked separately below.
        std::size_t expected; // 0: no fragments
        std::size_t errors, warnings;
    };
    auto make = [](ShatterType type, int points, int steps, int maxVertices, int maxFragments) {
        ShatterParams p;
        p.type = type;
        p.extraPoints = points;
        p.subshatterSteps = steps;
        p.maxVertices = maxVertices;
        p.maxFragments = maxFragments;
        return p;
    };
    // Negative points and steps count as 0, so the box gives 4 - 2 = 2 triangles, and with one
    // point and no further steps 4 - 2 + 2 = 4. A limit of 0 fragments is not applied: three
    // points still give 4 - 2 + 6 = 8. Asking for too much is cut down to the limit of 50 and
    // logged as a warning, while values that make no sense are errors.
    const std::vector<Case> cases = {
        {"unknown type", make(static_cast<ShatterType>(7), 20, 0, 8, 1024), 0, 1, 0},
        {"negative points", make(ShatterType::Triangle, -5, 0, 8, 1024), 2, 1, 0},
        {"negative steps", make(ShatterType::Triangle, 1, -1, 8, 1024), 4, 1, 0},
        {"too few vertices allowed", make(ShatterType::Voronoi, 4, 0, 2, 1024), 0, 1, 0},
        {"too many sites", make(ShatterType::Voronoi, 5000, 0, 0, 50), 50, 0, 1},
        // (50 - 2) / 2 = 24 points give 2 + 48 triangles.
        {"too many points", make(ShatterType::Triangle, 5000, 0, 0, 50), 50, 0, 1},
        {"no fragment allowed", make(ShatterType::Triangle, 3, 0, 8, 0), 8, 1, 0},
    };
    for (const Case& c : cases) {
        LogCapture log;
        const auto frags = Cutter::Cut(box, c.params);
        if (c.expected) {
            EXPECT_EQ(frags.size(), c.expected) << c.name;
        } else if (c.params.maxVertices == 2) {
            // No polygon has only 2 corners, so the cap is raised to 3 and each piece is a
            // triangle. Their number is left open.
            ASSERT_FALSE(frags.empty()) << c.name;
            for (const Fragment& f : frags) EXPECT_EQ(f.points.size(), 3u) << c.name;
        } else {
            EXPECT_TRUE(frags.empty()) << c.name;
        }
        EXPECT_EQ(log.errors.size(), c.errors) << c.name;
        EXPECT_EQ(log.warnings.size(), c.warnings) << c.name;
        // Repaired parameters must still give a full tiling. The corner limit is passed as 0, as
        // the requested one may itself be the bad value.
        if (!frags.empty()) ExpectTiling(frags, box.points(), 0, c.name);
    }
}

} // namespace
