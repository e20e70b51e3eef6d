/*
 * Cuts sprites into fragments with SpriteExploder and checks the result by geometry, motion,
 * pixels and refusals. MakePiece builds a game object together with the world outline its collider
 * should cover, and the tiling test measures the fragments against that outline. Tests that let
 * fragments move or be drawn destroy the piece between generating and the next Frame, because
 * generating leaves it alive. Tests that create objects make a Runtime first. Where ErrorLog is
 * used it is declared after the Runtime, so the old log sink is back before the Runtime is torn
 * down.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/runtime/Runtime.h"
#include "sdk/shatter/Cutter.h"
#include "sdk/shatter_scene/ExplodableAddon.h"
#include "sdk/shatter_scene/SpriteExploder.h"

using engine::GameObject;
using engine::Ref;
using engine::Vec2;
using engine::Vec3;
using shatter::SpriteExploder;

namespace {

// Collects error messages for as long as it lives. The sink captures this, so the object has to
// stay where it was constructed; a copy or move would leave the sink writing to the old address.
// Messages are not passed on to the previous sink in the meantime.
struct ErrorLog {
    ErrorLog() {
        old = engine::Log::SetSink([this](engine::LogLevel l, const std::string& m) {
            if (l == engine::LogLevel::Error) errors.push_back(m);
        });
    }
    ~ErrorLog() { engine::Log::SetSink(old); }
    // Matches a part of the message, and looks through everything collected since construction or
    // since the last errors.clear().
    bool Has(const std::string& part) const {
        for (auto& e : errors)
            if (e.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> errors;
    engine::Log::Sink old;
};

// Shoelace formula with a sign: positive for counter-clockwise corners, negative for clockwise
// ones. The 2 × 1 box gives 1 for each of its four edges, 4 in all, halved to 2. Sums in double so
// that many small fragments can be added up without losing precision.
double Area(const std::vector<Vec2>& p) {
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Vec2 u = p[i], v = p[(i + 1) % p.size()];
        a += double(u.x) * v.y - double(u.y) * v.x;
    }
    return a / 2;
}

// Projects p onto the line through a and b and clamps the parameter to 0..1, so that beyond an end
// the distance is to that end. The ends must differ, since the squared length is the divisor.
double SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const float t = glm::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
    return glm::distance(p, a + t * ab);
}

// Inside or within tol of the boundary (even-odd rule).
bool InsideOrOn(const std::vector<Vec2>& poly, Vec2 p, double tol) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        // The tolerance comes first because a corner lying on the outline can fall on either side
        // of the even-odd test through rounding.
        if (SegmentDistance(p, poly[j], poly[i]) <= tol) return true;
        // One end must be strictly above p and the other not. This skips horizontal edges, which
        // would divide by zero below, and counts a vertex at p's height once for the two edges
        // sharing it when the outline passes through.
        if ((poly[i].y > p.y) != (poly[j].y > p.y) &&
            p.x < (poly[j].x - poly[i].x) * (p.y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
            in = !in;
    }
    return in;
}

// Takes points in the object's z = 0 plane through its full transform and drops the resulting z,
// so a turn of 180 degrees about y shows up as a mirrored outline.
std::vector<Vec2> WorldOf(const GameObject& go, const std::vector<Vec2>& local) {
    std::vector<Vec2> out;
    for (Vec2 p : local) {
        Vec3 w = go.transform().TransformPoint({p.x, p.y, 0});
        out.emplace_back(w.x, w.y);
    }
    return out;
}

std::shared_ptr<engine::Texture> Pattern(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    auto* px = static_cast<uint32_t*>(s->pixels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Four coloured quadrants with a gradient, so a wrong mapping shows anywhere.
            Uint8 r = x < w / 2 ? 230 : 20, g = y < h / 2 ? 200 : 40;
            Uint8 b = static_cast<Uint8>(255 * x / w);
            // The pitch is in bytes and a pixel takes four, so dividing by 4 gives the row length
            // in pixels, including any padding SDL added to the row.
            px[y * (s->pitch / 4) + x] = SDL_MapRGBA(s->format, r, g, b, 255);
        }
    auto tex = engine::Texture::FromSurface(s, "pattern");
    SDL_FreeSurface(s);
    return tex;
}

enum class Shape { Box, Polygon, Circle };

// An object and the outline expected of it, computed separately from the code under test.
struct Piece {
    Ref<GameObject> go;
    std::vector<Vec2> worldOutline; // what the collider covers in the world
};

// A piece with a sprite of `w` × `h` units, a collider of the shape and, when asked, a body.
Piece MakePiece(Shape shape, Vec3 pos, Vec3 euler, Vec3 scale, bool body, Vec2 size = {2, 1}) {
    Piece p;
    p.go = GameObject::Create("pane");
    auto& t = p.go->transform();
    t.setLocalPosition(pos);
    t.setLocalEulerAngles(euler);
    t.setLocalScale(scale);
    auto sr = p.go->AddComponent<engine::SpriteRenderer>();
    // The texture has 100 pixels per unit: the default 2 × 1 piece gets 200 × 100 pixels, and the
    // sprite's rectangle covers them all.
    sr->setSprite(engine::Sprite::Create(Pattern(int(size.x * 100), int(size.y * 100)),
                                         {0, 0, size.x * 100, size.y * 100}));
    // A value other than zero, so the tiling test can tell that fragments take over the sorting
    // order.
    sr->sortingOrder = 3;
    if (body) p.go->AddComponent<engine::Rigidbody2D>();
    // Corners in the object's own space, kept in step with the collider set up in each branch.
    // Only the box follows size; the polygon and the circle have fixed dimensions.
    std::vector<Vec2> local;
    if (shape == Shape::Box) {
        auto box = p.go->AddComponent<engine::BoxCollider2D>();
        box->setSize(size);
        local = {{-size.x / 2, -size.y / 2},
                 {size.x / 2, -size.y / 2},
                 {size.x / 2, size.y / 2},
                 {-size.x / 2, size.y / 2}};
    } else if (shape == Shape::Polygon) {
        // Concave: an L with its notch at the top right, offset from the object's origin.
        local = {{-1, -0.5f}, {1, -0.5f}, {1, 0}, {0, 0}, {0, 0.5f}, {-1, 0.5f}};
        // The offset belongs to the collider, not to its points, so it is added to the expected
        // corners by hand. The L has an area of 2 × 0.5 + 1 × 0.5 = 1.5 before scaling.
        auto poly = p.go->AddComponent<engine::PolygonCollider2D>();
        poly->setPoints(local);
        poly->setOffset({0.1f, 0});
        for (auto& v : local)
            v.x += 0.1f;
    } else {
        auto circle = p.go->AddComponent<engine::CircleCollider2D>();
        circle->setRadius(0.5f);
        // The expected outline is the inscribed polygon with the exploder's own segment count and
        // not the true circle, whose larger area would not match the sum of the fragments.
        for (int i = 0; i < SpriteExploder::kCircleSegments; ++i) {
            float a = 2 * 3.14159265f * i / SpriteExploder::kCircleSegments;
            local.emplace_back(0.5f * std::cos(a), 0.5f * std::sin(a));
        }
    }
    // Computed after position, rotation and scale are set, as it is a snapshot that does not
    // follow the object later.
    p.worldOutline = WorldOf(*p.go, local);
    return p;
}

// One row of the tiling test; extraPoints and steps go straight into the cut options.
struct TileCase {
    const char* what;
    Shape shape;
    shatter::ShatterType type;
    int extraPoints;
    int steps;
    Vec3 euler;
    Vec3 scale;
};
// Found by GoogleTest through the argument's type, so a failure prints the description rather than
// the raw bytes of the struct.
void PrintTo(const TileCase& c, std::ostream* os) {
    *os << c.what;
}

class SpriteExploderTiling : public testing::TestWithParam<TileCase> {};

// Shows that the fragments tile the piece by two facts together: every corner lies inside or on
// the outline, and the areas add up to the whole. Overlaps would make the sum too large, gaps too
// small.
TEST_P(SpriteExploderTiling, FragmentsCoverThePieceExactlyWhereItLay) {
    const TileCase& c = GetParam();
    engine::Runtime rt(engine::RuntimeOptions{});
    ErrorLog log;
    Piece piece = MakePiece(c.shape, {1, 2, 0.5f}, c.euler, c.scale, false);
    rt.app().Frame();

    shatter::PieceOptions o;
    o.cut.type = c.type;
    o.cut.extraPoints = c.extraPoints;
    o.cut.subshatterSteps = c.steps;
    // A fixed seed gives the same cut on every run, so a failing case can be repeated.
    o.cut.seed = 7;
    auto frags = SpriteExploder::GeneratePieces(*piece.go, o);
    ASSERT_GT(frags.size(), 3u);
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.errors.empty()) << log.errors.front();

    // The mirrored case turns the outline clockwise and its signed area negative, hence fabs. The
    // stretched box, for example, measures (2 × 1.5) × (1 × 0.7) = 2.1.
    const double pieceArea = std::fabs(Area(piece.worldOutline));
    double sum = 0;
    for (auto& f : frags) {
        ASSERT_TRUE(f);
        EXPECT_EQ(f->parent(), nullptr) << "fragments sit at the scene root";
        EXPECT_FLOAT_EQ(f->transform().position().z, 0.5f) << "at the sprite's depth";
        auto pc = f->GetComponent<engine::PolygonCollider2D>();
        auto mr = f->GetComponent<engine::MeshRenderer>();
        auto rb = f->GetComponent<engine::Rigidbody2D>();
        // Fatal, because the lines below dereference all three components.
        ASSERT_TRUE(pc && mr && rb);
        EXPECT_EQ(rb->bodyType(), engine::RigidbodyType2D::Dynamic);
        EXPECT_EQ(mr->sortingOrder, 3);
        const auto& pts = pc->points();
        ASSERT_GE(pts.size(), 3u);
        EXPECT_LE(pts.size(), 8u) << "Box2D's polygon limit";
        // Placed at its centroid: the corners are relative to it.
        Vec2 centroidOfLocal{0, 0};
        // The signed area is also the divisor of the centroid below, so it has to be nonzero as
        // well as positive.
        double a = Area(pts);
        EXPECT_GT(a, 0) << "counter-clockwise";
        // Centroid of a polygon: each edge adds the sum of its ends weighted by their cross
        // product, and the total is divided by six times the area. A result at (0, 0) means the
        // fragment's position is its centroid.
        for (size_t i = 0; i < pts.size(); ++i) {
            Vec2 u = pts[i], v = pts[(i + 1) % pts.size()];
            centroidOfLocal += (u + v) * float(u.x * v.y - u.y * v.x);
        }
        centroidOfLocal /= float(6 * a);
        EXPECT_NEAR(centroidOfLocal.x, 0, 1e-4);
        EXPECT_NEAR(centroidOfLocal.y, 0, 1e-4);
        // The mesh is the collider's outline, fanned into triangles.
        const auto& mesh = *mr->mesh();
        ASSERT_EQ(mesh.vertices.size(), pts.size());
        // A fan over n corners has n - 2 triangles of three indices each, so a pentagon has 9
        // indices.
        EXPECT_EQ(mesh.triangles.size(), 3 * (pts.size() - 2));
        EXPECT_EQ(mesh.uv.size(), pts.size());
        for (size_t i = 0; i < pts.size(); ++i) {
            EXPECT_EQ(Vec2(mesh.vertices[i]), pts[i]);
            EXPECT_GE(mesh.uv[i].x, 0.0f);
            EXPECT_LE(mesh.uv[i].x, 1.0f);
        }
        for (Vec2 w : WorldOf(*f, pts))
            EXPECT_TRUE(InsideOrOn(piece.worldOutline, w, 1e-4))
                << "corner (" << w.x << ", " << w.y << ") outside";
        // This is the area in the fragment's own space, yet it is compared with a world area. The
        // sum therefore matches only if the piece's scale went into the points and not into the
        // fragment's transform.
        sum += a;
    }
    // All inside and adding up to the whole: no gaps and no overlaps.
    EXPECT_NEAR(sum, pieceArea, 1e-4 * pieceArea);
    EXPECT_FALSE(piece.go->IsDestroyed()) << "the package leaves the piece to its caller";
}

// The cases cross both cut types with turned, stretched, mirrored, concave and round outlines.
// Tests are named by index because the descriptions contain spaces and commas, which GoogleTest
// does not accept in names.
INSTANTIATE_TEST_SUITE_P(
    Shapes, SpriteExploderTiling,
    testing::Values(
        TileCase{"voronoi box turned and stretched",
                 Shape::Box,
                 shatter::ShatterType::Voronoi,
                 20,
                 0,
                 {0, 0, 30},
                 {1.5f, 0.7f, 1}},
        TileCase{"triangles box", Shape::Box, shatter::ShatterType::Triangle, 10, 0, {0, 0, -75}, {1, 1, 1}},
        TileCase{"voronoi concave polygon mirrored",
                 Shape::Polygon,
                 shatter::ShatterType::Voronoi,
                 15,
                 0,
                 {0, 180, 20},
                 {1.2f, 1, 1}},
        TileCase{"triangles concave polygon, subdivided",
                 Shape::Polygon,
                 shatter::ShatterType::Triangle,
                 4,
                 1,
                 {0, 0, 0},
                 {2, 2, 1}},
        TileCase{"voronoi circle read as a polygon",
                 Shape::Circle,
                 shatter::ShatterType::Voronoi,
                 12,
                 0,
                 {0, 0, 10},
                 {1, 1, 1}}),
    [](const testing::TestParamInfo<TileCase>& i) { return std::to_string(i.index); });

// Each fragment should start with the velocity its point of the turning body had. At 90 degrees
// per second, about 1.571 radians, a fragment 0.5 to the right of the centre of mass gets an extra
// 0.785 upwards.
TEST(SpriteExploderMotion, FragmentsContinueThePiecesVelocityAndSpin) {
    engine::Runtime rt(engine::RuntimeOptions{});
    Piece piece = MakePiece(Shape::Box, {0, 0, 0}, {0, 0, 20}, {1, 1, 1}, true);
    auto body = piece.go->GetComponent<engine::Rigidbody2D>();
    body->setGravityScale(0);
    body->setDrag(0.25f);
    body->setAngularDrag(0);
    body->setVelocity({3, -1});
    body->setAngularVelocity(90);
    rt.app().Frame();
    // Read back after the frame instead of assuming (3, -1), since drag may already have slowed
    // the body. They must also be read before the piece is destroyed.
    const Vec2 v = body->velocity(), com = body->worldCenterOfMass();
    const float w = body->angularVelocity();
    ASSERT_NEAR(w, 90, 1e-3);

    auto frags = SpriteExploder::GenerateVoronoiPieces(*piece.go, 12, 0);
    // Gone before the next step, as a piece destroyed at the end of the frame is.
    engine::DestroyImmediate(piece.go.Get());
    ASSERT_GT(frags.size(), 4u);
    Vec2 meanStart{0, 0};
    for (auto& f : frags) {
        auto rb = f->GetComponent<engine::Rigidbody2D>();
        Vec2 r = Vec2(f->transform().position()) - com;
        float wr = w * engine::kDeg2Rad;
        // The spin's share is the cross product of the angular velocity with r, which is r turned
        // by a quarter and scaled by wr; wr must be in radians.
        Vec2 expect = v + Vec2{-wr * r.y, wr * r.x};
        EXPECT_NEAR(rb->velocity().x, expect.x, 1e-4);
        EXPECT_NEAR(rb->velocity().y, expect.y, 1e-4);
        EXPECT_FLOAT_EQ(rb->angularVelocity(), w);
        EXPECT_FLOAT_EQ(rb->mass(), 1.0f) << "every fragment weighs the same";
        EXPECT_FLOAT_EQ(rb->gravityScale(), 0);
        EXPECT_FLOAT_EQ(rb->drag(), 0.25f);
        meanStart += rb->velocity();
    }
    // The mean is taken over the fragments and not set to v: their centroids need not average to
    // the centre of mass, so the spin can leave a share in it. With equal masses the plain mean is
    // the velocity of the whole, which pushes between fragments do not change.
    meanStart /= float(frags.size());

    // Under the real solver: the fragments push only each other, so their common motion stays.
    for (int i = 0; i < 12; ++i)
        rt.app().Frame();
    Vec2 meanNow{0, 0};
    for (auto& f : frags)
        meanNow += f->GetComponent<engine::Rigidbody2D>()->velocity();
    meanNow /= float(frags.size());
    // One step of 0.02 s at drag 0.25 divides the velocity by 1.005, and ten steps leave about
    // 0.951 of it. A step more or less shifts that by about 0.5 %, well within the 5 % allowed
    // below.
    const float damping = std::pow(1.0f / (1.0f + 0.02f * 0.25f), 10.0f); // Box2D's damping per step
    EXPECT_NEAR(meanNow.x, meanStart.x * damping, 0.05f * std::fabs(meanStart.x));
    EXPECT_NEAR(meanNow.y, meanStart.y * damping, 0.05f + 0.05f * std::fabs(meanStart.y));
}

// A piece without a body gives fragments that start at rest and still get dynamic bodies that
// gravity pulls down.
TEST(SpriteExploderMotion, FragmentsOfAStaticPieceFall) {
    engine::Runtime rt(engine::RuntimeOptions{});
    Piece piece = MakePiece(Shape::Box, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, false);
    rt.app().Frame();
    auto frags = SpriteExploder::GenerateTriangularPieces(*piece.go, 3, 0);
    ASSERT_FALSE(frags.empty());
    // The piece's static box fills the very space the fragments start in, so it has to go before
    // they can fall freely.
    engine::DestroyImmediate(piece.go.Get());
    // Starting heights differ from fragment to fragment, so each is compared with its own.
    std::vector<float> y0;
    for (auto& f : frags) {
        EXPECT_EQ(f->GetComponent<engine::Rigidbody2D>()->velocity(), Vec2(0, 0));
        y0.push_back(f->transform().position().y);
    }
    for (int i = 0; i < 30; ++i)
        rt.app().Frame();
    for (size_t i = 0; i < frags.size(); ++i)
        EXPECT_LT(frags[i]->transform().position().y, y0[i] - 0.5f);
}

// Draws the sprite, replaces it with its fragments and compares the two pictures. Turning, uneven
// scale and flipX are combined so that a texture mapping that ignores one of them moves colours
// visibly.
TEST(SpriteExploderPixels, FragmentsShowThePictureWhereTheSpriteShowedIt) {
    engine::Runtime rt(engine::RuntimeOptions{engine::RenderSystem::Mode::Headless});
    auto cam = GameObject::Create("Main Camera");
    cam->setTag("MainCamera");
    cam->transform().setPosition({0, 0, -10});
    // Black marks the background for the comparison below; the pattern's green is at least 40, so
    // the picture itself is not black.
    cam->AddComponent<engine::Camera>()->backgroundColor = engine::Color::Black();
    Piece piece = MakePiece(Shape::Box, {0.5f, 1, 0}, {0, 0, 25}, {1.6f, 1.2f, 1}, true, {3, 2});
    piece.go->GetComponent<engine::SpriteRenderer>()->flipX = true;
    // Without this the body would fall, and the fragments, which take over its gravity scale,
    // would shift between the two captures.
    piece.go->GetComponent<engine::Rigidbody2D>()->setGravityScale(0);

    rt.app().Frame();
    SDL_Surface* before = rt.render().CaptureFrame();
    ASSERT_TRUE(before);
    auto frags = SpriteExploder::GenerateVoronoiPieces(*piece.go, 25, 0);
    ASSERT_GT(frags.size(), 10u);
    // Otherwise the old sprite would still be drawn in the second capture and could hide mistakes
    // in the fragments.
    engine::DestroyImmediate(piece.go.Get());
    rt.app().Frame();
    SDL_Surface* after = rt.render().CaptureFrame();
    ASSERT_TRUE(after);

    int lit = 0, differ = 0;
    for (int y = 0; y < before->h; ++y)
        for (int x = 0; x < before->w; ++x) {
            Uint8 r0, g0, b0, a0, r1, g1, b1, a1;
            SDL_GetRGBA(static_cast<uint32_t*>(before->pixels)[y * before->pitch / 4 + x], before->format,
                        &r0, &g0, &b0, &a0);
            SDL_GetRGBA(static_cast<uint32_t*>(after->pixels)[y * after->pitch / 4 + x], after->format, &r1,
                        &g1, &b1, &a1);
            // Only pixels black in both pictures are skipped. One that is black in a single
            // picture still counts, so missing or misplaced parts are noticed.
            if (r0 + g0 + b0 == 0 && r1 + g1 + b1 == 0) continue;
            ++lit;
            // The limit of 40 lets small sampling differences pass but not a wrong quadrant:
            // across the middle, red jumps by 230 - 20 = 210 and green by 200 - 40 = 160.
            if (std::abs(r0 - r1) > 40 || std::abs(g0 - g1) > 40 || std::abs(b0 - b1) > 40) ++differ;
        }
    SDL_FreeSurface(before);
    SDL_FreeSurface(after);
    // Guards against two empty captures, which would agree perfectly. At 50000 lit pixels the
    // limit below would be 2000 changed ones.
    ASSERT_GT(lit, 50000) << "the sprite covers about 4.8 × 2.4 units";
    // Only the seams between the 25 fragments (rasterised edges, a hair apart once the solver
    // has separated their skins) and the outer rim may differ: about 2 % of the picture.
    EXPECT_LT(differ, lit / 25) << differ << " of " << lit << " pixels changed";
}

// Stores one entry per call, so a test can check both how often it was called and with how many
// fragments.
class CountingAddon : public shatter::ExplodableAddon {
public:
    BP_TYPE_NAME("CountingAddon")
    void OnFragmentsGenerated(const std::vector<Ref<GameObject>>& fragments) override {
        calls.push_back(fragments.size());
    }
    std::vector<size_t> calls;
};

// Generating and notifying are separate steps for the caller. The single entry expected also means
// that generating alone must not call the addons.
TEST(SpriteExploderAddons, EnabledAddonsHearOfTheFragments) {
    engine::Runtime rt(engine::RuntimeOptions{});
    Piece piece = MakePiece(Shape::Box, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, false);
    auto on = piece.go->AddComponent<CountingAddon>();
    auto off = piece.go->AddComponent<CountingAddon>();
    off->setEnabled(false);
    rt.app().Frame();
    auto frags = SpriteExploder::GenerateVoronoiPieces(*piece.go, 5, 0);
    shatter::ExplodableAddon::NotifyAddons(*piece.go, frags);
    // The braces make a list with one element, the fragment count; parentheses would make that
    // many zeros.
    EXPECT_EQ(on->calls, std::vector<size_t>{frags.size()});
    EXPECT_TRUE(off->calls.empty());
}

// Goes through inputs that yield nothing and then two that look incomplete but still work: a piece
// without a sprite and one whose collider sits on a child.
TEST(SpriteExploderFailures, PiecesThatCannotBeCutGiveNothingAndSayWhy) {
    engine::Runtime rt(engine::RuntimeOptions{});
    ErrorLog log;
    auto bare = GameObject::Create("bare");
    bare->AddComponent<engine::SpriteRenderer>();
    EXPECT_TRUE(SpriteExploder::GenerateVoronoiPieces(*bare, 10, 0).empty());
    EXPECT_TRUE(log.Has("'bare' has no enabled box, polygon or circle collider"));

    auto off = MakePiece(Shape::Box, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, false);
    off.go->GetComponent<engine::BoxCollider2D>()->setEnabled(false);
    EXPECT_TRUE(SpriteExploder::GenerateVoronoiPieces(*off.go, 10, 0).empty())
        << "a disabled collider is not read";

    auto flat = MakePiece(Shape::Box, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, false);
    flat.go->GetComponent<engine::BoxCollider2D>()->setSize({2, 0});
    // Cleared so that the next match can only come from this piece and not from an earlier one.
    log.errors.clear();
    EXPECT_TRUE(SpriteExploder::GenerateVoronoiPieces(*flat.go, 10, 0).empty());
    EXPECT_TRUE(log.Has("gave no fragments"));

    auto detached = GameObject::CreateDetached("detached");
    EXPECT_TRUE(SpriteExploder::GenerateVoronoiPieces(*detached, 10, 0).empty());
    EXPECT_TRUE(log.Has("not in a scene"));

    // No sprite: the cut still happens, plain white.
    auto plain = GameObject::Create("plain");
    plain->AddComponent<engine::BoxCollider2D>()->setSize({1, 1});
    log.errors.clear();
    auto frags = SpriteExploder::GenerateTriangularPieces(*plain, 2, 0);
    EXPECT_EQ(frags.size(), 6u) << "4 corners: 2 triangles, plus 2 per inner point";
    EXPECT_TRUE(log.Has("shows no sprite"));
    for (auto& f : frags)
        EXPECT_FALSE(f->GetComponent<engine::MeshRenderer>()->sharedMaterial());

    // A child's collider and sprite serve a piece that has none of its own.
    auto holder = GameObject::Create("holder");
    holder->transform().setPosition({3, 0, 0});
    auto child = GameObject::Create("look", &holder->transform());
    child->AddComponent<engine::BoxCollider2D>()->setSize({1, 1});
    // FindOutlineCollider returns a plain pointer, so it is compared with what the Ref holds.
    EXPECT_EQ(SpriteExploder::FindOutlineCollider(*holder),
              child->GetComponent<engine::BoxCollider2D>().Get());
    auto childFrags = SpriteExploder::GenerateVoronoiPieces(*holder, 4, 0);
    ASSERT_FALSE(childFrags.empty());
    // The child's unit box is centred on the holder at x = 3 and spans 2.5 to 3.5, so each
    // centroid must lie in that range.
    for (auto& f : childFrags)
        EXPECT_NEAR(f->transform().position().x, 3, 0.5f);
}

// The circle is added first, so the box can only win by its type and not by the order of the
// components.
TEST(SpriteExploderFailures, BoxCollidersAreReadBeforeACircleOnTheSameObject) {
    engine::Runtime rt(engine::RuntimeOptions{});
    auto ball = GameObject::Create("ball");
    ball->AddComponent<engine::CircleCollider2D>()->setRadius(0.3f);
    auto box = ball->AddComponent<engine::BoxCollider2D>();
    box->setSize({0.6f, 0.6f});
    EXPECT_EQ(SpriteExploder::FindOutlineCollider(*ball), box.Get());
}

struct SolidCase {
    const char* what;
    std::vector<Vec2> points;
    bool solid;
};

// Sizes are given in multiples of the slop to sit close to the limits. The square has an area of 4
// s² and passes, while the small triangle has 0.405 s² and fails.
TEST(SpriteExploderSlivers, OnlyWhatBox2DCanSimulateIsMade) {
    const float s = SpriteExploder::kLinearSlop;
    // The needle's area, 0.25 s, is larger than the accepted square's 4 s² for any s below 1/16,
    // so it has to be refused for its thickness. NaN needs care as well, since every ordered
    // comparison with it is false.
    const SolidCase cases[] = {
        {"a plain triangle", {{0, 0}, {1, 0}, {0, 1}}, true},
        {"a small but sound square", {{0, 0}, {2 * s, 0}, {2 * s, 2 * s}, {0, 2 * s}}, true},
        {"below the minimum area", {{0, 0}, {0.9f * s, 0}, {0, 0.9f * s}}, false},
        {"a long needle thinner than the slop", {{0, 0}, {1, 0}, {1, 0.5f * s}}, false},
        {"two corners welded leave a segment", {{0, 0}, {0.1f * s, 0}, {1, 1}}, false},
        {"all on a line", {{0, 0}, {1, 1}, {2, 2}}, false},
        {"not finite", {{0, 0}, {1, 0}, {NAN, 1}}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpriteExploder::IsSolid(c.points), c.solid) << c.what;
}

// Repeats the exploder's cut directly with Cutter, counts what IsSolid refuses, and expects the
// fragments to be exactly the rest.
TEST(SpriteExploderSlivers, ExactlyTheSliversAreLeftOut) {
    engine::Runtime rt(engine::RuntimeOptions{});
    // A thin strip: triangles between its long sides and inner points come out as needles.
    auto strip = GameObject::Create("strip");
    strip->AddComponent<engine::BoxCollider2D>()->setSize({3, 0.05f});
    shatter::PieceOptions o;
    o.cut.type = shatter::ShatterType::Triangle;
    o.cut.extraPoints = 30;
    o.cut.seed = 3;
    // The same cut, seen before the package's check.
    size_t slivers = 0;
    double sliverArea = 0;
    // The same options, seed included, and an outline equal to the strip's collider make this the
    // cut GeneratePieces will produce. The strip stands unscaled at the origin, so the sizes
    // agree.
    const auto cut = shatter::Cutter::Cut(shatter::Outline::Box({3, 0.05f}), o.cut);
    for (const auto& f : cut)
        if (!SpriteExploder::IsSolid(f.points)) {
            ++slivers;
            sliverArea += f.area;
        }
    // Both bounds keep the test meaningful: some slivers must be there to leave out, and some
    // solid fragments must remain.
    ASSERT_GT(slivers, 0u);
    ASSERT_LT(slivers, cut.size());

    auto frags = SpriteExploder::GeneratePieces(*strip, o);
    engine::DestroyImmediate(strip.Get());
    EXPECT_EQ(frags.size(), cut.size() - slivers);
    for (int i = 0; i < 2; ++i)
        rt.app().Frame(); // a physics step builds every fragment
    double area = 0;
    for (auto& f : frags) {
        auto pc = f->GetComponent<engine::PolygonCollider2D>();
        EXPECT_TRUE(pc->inSimulation()) << "Box2D took it";
        area += Area(pc->points());
    }
    // Kept and refused areas together make up the strip's 3 × 0.05 = 0.15, so nothing but the
    // slivers is lost.
    EXPECT_NEAR(area + sliverArea, 3 * 0.05, 1e-5);
}

} // namespace
