/*
 * Checks that collider shapes agree with their objects' transforms and data: scale, rotation,
 * mirroring, polygon cutting, sprite sizing, templates and materials. Shape tests place colliders,
 * then ask OverlapPoint about world points picked just inside and just outside the expected
 * outline. Queries refresh changed shapes themselves, so some tests probe without stepping, while
 * checks of inSimulation or motion step first. Bad input is expected to log an error and leave a
 * fallback or no shape. The sprite bounds provider is shared by all colliders, so tests that
 * install one clear it again.
 */
#include <cmath>

#include "engine/physics/ConvexDecomposition.h"
#include "engine/physics/PhysicsMaterial2D.h"
#include "engine/physics/RegisterPhysicsComponents.h"
#include "engine/serialize/Instantiate.h"
#include "engine/serialize/Template.h"
#include "tests/engine_physics/PhysicsTestSupport.h"

using namespace engine;

namespace {
struct Probe {
    Vec2 point;
    bool inside;
};
} // namespace

TEST_F(PhysicsTest, ShapesFollowWorldScaleRotationAndMirroring) {
    struct Case {
        const char* name;
        std::function<void(GameObject*)> build; // on an object at the origin
        std::vector<Probe> probes;
    };
    const std::vector<Case> cases = {
        {"box scaled (2, 3) with offset",
         [&](GameObject* g) {
             // The offset scales with the box: 0.25 becomes 0.5, so the 2 by 3 box covers x from
             // -0.5 to 1.5 and y from -1.5 to 1.5.
             g->transform().setLocalScale({2, 3, 1});
             Box(g, {1, 1}).setOffset({0.25f, 0});
         },
         {{{1.4f, 1.4f}, true}, {{-0.4f, -1.4f}, true}, {{-0.6f, 0}, false}, {{1.6f, 0}, false}, {{0, 1.6f}, false}}},
        {"circle scaled (2, 1) takes the larger axis",
         [&](GameObject* g) {
             // A circle cannot become an ellipse, so radius 0.5 times the larger scale 2 gives 1
             // both ways, and (0, 0.95) is inside although y is not scaled.
             g->transform().setLocalScale({2, 1, 1});
             Circle(g, 0.5f);
         },
         {{{0.95f, 0}, true}, {{0, 0.95f}, true}, {{1.05f, 0}, false}}},
        {"triangle mirrored about y",
         [&](GameObject* g) {
             g->transform().setLocalEulerAngles({0, 180, 0});
             g->AddComponent<PolygonCollider2D>()->setPoints({{0, 0}, {1, 0}, {0, 1}});
         },
         {{{-0.2f, 0.2f}, true}, {{0.2f, 0.2f}, false}}},
        {"triangle turned 90 and mirrored",
         [&](GameObject* g) {
             // The z turn applies first and the y turn second: (1, 0) goes to (0, 1), and (0, 1)
             // goes to (-1, 0) and then (1, 0). The other order would put the triangle at negative
             // x and y.
             g->transform().setLocalEulerAngles({0, 180, 90});
             g->AddComponent<PolygonCollider2D>()->setPoints({{0, 0}, {1, 0}, {0, 1}});
         },
         {{{0.2f, 0.2f}, true}, {{-0.2f, 0.2f}, false}, {{0.2f, -0.2f}, false}}},
        {"negative scale mirrors",
         [&](GameObject* g) {
             g->transform().setLocalScale({-1, 1, 1});
             g->AddComponent<PolygonCollider2D>()->setPoints({{0, 0}, {1, 0}, {0, 1}});
         },
         {{{-0.2f, 0.2f}, true}, {{0.2f, 0.2f}, false}}},
        {"box on a child of a scaled, turned parent",
         [&](GameObject* g) {
             g->transform().setLocalScale({2, 2, 1});
             g->transform().setLocalEulerAngles({0, 0, 90});
             auto* child = Make("child", {1, 0}, g);
             Box(child, {1, 0.5f});
         },
         // The child sits at (0, 2), 1 wide across x after the turn, 2 tall.
         {{{0, 2.9f}, true}, {{0.45f, 1.1f}, true}, {{0.6f, 2}, false}, {{0, 3.1f}, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* g = Make("piece", {0, 0});
        c.build(g);
        // No step runs between building and probing, so OverlapPoint has to create the shapes
        // itself.
        for (const Probe& p : c.probes) {
            SCOPED_TRACE(testing::Message() << "(" << p.point.x << ", " << p.point.y << ")");
            EXPECT_EQ(static_cast<bool>(Physics2D::OverlapPoint(p.point)), p.inside);
        }
        // Destroyed at once, because the cases overlap near the origin and the next probes would
        // hit this piece.
        DestroyImmediate(g);
    }
}

TEST_F(PhysicsTest, MirroredBodyKeepsItsMirrorAndItsShapeWhileTurning) {
    auto* g = Make("wedge", {0, 0});
    g->transform().setLocalEulerAngles({0, 180, 30});
    auto& rb = Body(g);
    rb.setGravityScale(0.0f);
    rb.setAngularVelocity(45.0f);
    rb.setVelocity({0.5f, 0.0f});
    auto poly = g->AddComponent<PolygonCollider2D>();
    poly->setPoints({{0, 0}, {2, 0}, {0, 1}});
    Steps(40);
    Vec3 e = g->transform().localEulerAngles();
    EXPECT_NEAR(e.y, 180.0f, 1e-3f);
    EXPECT_NEAR(e.x, 0.0f, 1e-3f);
    // Under the y flip a world turn runs the other way in local z, so only the size of the change
    // is checked.
    EXPECT_GT(std::fabs(e.z - 30.0f), 10.0f); // it has turned
    // Where the transform draws the triangle is where the body has it.
    Vec3 inside = g->transform().TransformPoint({0.5f, 0.25f, 0});
    // Only x changes sign here, so this point would be the one covered if the physics shape had
    // lost its mirror.
    Vec3 mirrored = g->transform().TransformPoint({-0.5f, 0.25f, 0});
    EXPECT_TRUE(poly->OverlapPoint({inside.x, inside.y}));
    EXPECT_FALSE(poly->OverlapPoint({mirrored.x, mirrored.y}));
}

TEST_F(PhysicsTest, ShapeIsRebuiltWhenTheScaleChanges) {
    auto* g = Make("piece", {0, 0});
    auto& box = Box(g, {1, 1});
    Steps(1);
    EXPECT_FALSE(Physics2D::OverlapPoint({0.9f, 0}));
    g->transform().setLocalScale({2, 2, 1});
    EXPECT_TRUE(Physics2D::OverlapPoint({0.9f, 0})); // queries bring the shape up to date
    EXPECT_NEAR(box.bounds().size.x, 2.0f, 1e-5f);
    // A dynamic body grown under a resting box lifts it.
    auto* floor = Make("floor", {0, -3});
    Box(floor, {10, 1});
    auto* crate = Make("crate", {0, -2.25f});
    Body(crate);
    auto& crateBox = Box(crate, {0.5f, 0.5f});
    Steps(30);
    const float before = crate->transform().position().y;
    for (int i = 1; i <= 10; ++i) {
        crate->transform().setLocalScale({1, 1 + 0.04f * i, 1});
        Frames(1);
    }
    Steps(30);
    EXPECT_NEAR(crate->transform().position().y - before, 0.1f, 0.01f); // half of the extra 0.2
    EXPECT_NEAR(crateBox.bounds().size.y, 0.7f, 1e-3f);
    // Size set in code rebuilds the same way.
    box.setSize({0.2f, 0.2f});
    // The transform scale of 2 still applies: size 0.2 becomes 0.4, so the box ends at 0.2 and
    // 0.15 is inside.
    EXPECT_FALSE(Physics2D::OverlapPoint({0.9f, 0}));
    EXPECT_TRUE(box.OverlapPoint({0.15f, 0}));
}

TEST_F(PhysicsTest, ConcaveAndLargePolygonsAreCutIntoConvexPieces) {
    auto* g = Make("piece", {0, 0});
    auto poly = g->AddComponent<PolygonCollider2D>();
    // An L: the notch at the upper right is empty.
    poly->setPoints({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    EXPECT_GE(poly->pieces().size(), 2u);
    EXPECT_TRUE(poly->OverlapPoint({0.5f, 1.5f}));
    EXPECT_TRUE(poly->OverlapPoint({1.5f, 0.5f}));
    EXPECT_FALSE(poly->OverlapPoint({1.5f, 1.5f}));
    // A 20-sided disc is more than Box2D takes in one polygon.
    std::vector<Vec2> disc;
    for (int i = 0; i < 20; ++i) disc.push_back({std::cos(i * 0.314159f), std::sin(i * 0.314159f)});
    poly->setPoints(disc);
    // Box2D accepts at most eight corners per polygon by default.
    for (auto& piece : poly->pieces()) EXPECT_LE(piece.size(), 8u);
    EXPECT_TRUE(poly->OverlapPoint({0, 0}));
    EXPECT_TRUE(poly->OverlapPoint({0.9f, 0.1f}));
    EXPECT_FALSE(poly->OverlapPoint({1.01f, 0}));
    // A star (concave, 10 points), clockwise.
    std::vector<Vec2> star;
    // Counting down makes the winding clockwise, and the collider must accept either direction;
    // even corners are tips at 1.0, odd ones notches at 0.4.
    for (int i = 9; i >= 0; --i) {
        float r = i % 2 ? 0.4f : 1.0f;
        star.push_back({r * std::cos(i * 0.6283185f), r * std::sin(i * 0.6283185f)});
    }
    poly->setPoints(star);
    EXPECT_TRUE(poly->OverlapPoint({0, 0}));
    EXPECT_TRUE(poly->OverlapPoint({0.9f, 0}));
    // This angle points at the inner corner i = 1, at radius 0.4, so 0.6 lies outside the star but
    // inside its hull.
    EXPECT_FALSE(poly->OverlapPoint({0.6f * std::cos(0.628f), 0.6f * std::sin(0.628f)})); // between two arms
    EXPECT_TRUE(errors.empty());
}

TEST_F(PhysicsTest, BadPolygonsAreLoggedWithAFallback) {
    auto* g = Make("piece", {0, 0});
    auto poly = g->AddComponent<PolygonCollider2D>();
    poly->setPoints({{0, 0}, {1, 0}});
    Steps(1);
    EXPECT_TRUE(Logged("fewer than 3 usable points"));
    EXPECT_FALSE(poly->inSimulation());
    poly->setPoints({{0, 0}, {1, 1}, {1, 0}, {0, 1}}); // a bow tie
    Steps(1);
    EXPECT_TRUE(Logged("crosses itself"));
    // The point lies in the gap above the crossing, outside the bow tie itself, so only the hull
    // covers it.
    EXPECT_TRUE(poly->OverlapPoint({0.5f, 0.9f})); // its hull, the unit square
    poly->setPoints({{0, 0}, {1, 0}, {2, 0}, {3, 0}}); // all on a line
    Steps(1);
    EXPECT_FALSE(poly->inSimulation());
}

TEST_F(PhysicsTest, HullMatchesWhatBox2DAccepts) {
    Vec2 out[8];
    const Vec2 square[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f}};
    // The centre point is inside the square and drops out, leaving four corners; a result of 0
    // below means no usable hull.
    EXPECT_EQ(ConvexDecomposition::Hull(square, 5, 0.0025f, out), 4);
    const Vec2 tiny[] = {{0, 0}, {0.001f, 0}, {0, 0.001f}};
    EXPECT_EQ(ConvexDecomposition::Hull(tiny, 3, 0.0025f, out), 0); // welded into one point
    const Vec2 flat[] = {{0, 0}, {1, 0}, {2, 0}};
    EXPECT_EQ(ConvexDecomposition::Hull(flat, 3, 0.0025f, out), 0);
    // Shrunk by a tween to nearly nothing, a box has no shape but nothing breaks.
    auto* g = Make("piece", {0, 0});
    Box(g, {1, 1});
    // At this scale the box corners are 0.001 apart, closer than the 0.0025 used above, so there
    // is no shape until the scale comes back.
    g->transform().setLocalScale({0.001f, 0.001f, 1});
    Steps(1);
    EXPECT_FALSE(Physics2D::OverlapPoint({0, 0}));
    g->transform().setLocalScale({1, 1, 1});
    Steps(1);
    EXPECT_TRUE(Physics2D::OverlapPoint({0, 0}));
}

TEST_F(PhysicsTest, CollidersAddedToASpriteTakeItsBounds) {
    // Returning false means that the object has no bounds to offer, and the collider keeps its
    // default size of 1 by 1.
    Collider2D::SetSpriteBoundsProvider([](const GameObject& g, Vec2& center, Vec2& size) {
        if (g.name() != "sprite") return false;
        center = {0.0f, 0.1f};
        size = {2.0f, 1.0f};
        return true;
    });
    auto* shown = Make("sprite", {0, 0});
    auto box = shown->AddComponent<BoxCollider2D>();
    auto circle = shown->AddComponent<CircleCollider2D>();
    auto* plain = Make("plain", {0, 0});
    auto plainBox = plain->AddComponent<BoxCollider2D>();
    // Clearing the provider before the checks shows that sizes are taken when a component is
    // added, not looked up later.
    Collider2D::SetSpriteBoundsProvider(nullptr);
    EXPECT_EQ(box->size(), Vec2(2.0f, 1.0f));
    EXPECT_EQ(box->offset(), Vec2(0.0f, 0.1f));
    EXPECT_FLOAT_EQ(circle->radius(), 1.0f); // half the larger side
    EXPECT_EQ(plainBox->size(), Vec2(1.0f, 1.0f));
}

TEST_F(PhysicsTest, TemplatesSetEveryFieldAndCopiesKeepThem) {
    RegisterPhysicsComponents();
    // Offers 9 by 9 for every object, so any field that wrongly takes the sprite's bounds stands
    // out, and a circle without a radius must get 4.5.
    Collider2D::SetSpriteBoundsProvider([](const GameObject&, Vec2& c, Vec2& s) {
        c = {0, 0};
        s = {9, 9};
        return true;
    });
    auto material = std::make_shared<PhysicsMaterial2D>(0.1f, 0.5f);
    material->setKey("pymater/rubber");
    auto tpl = Template::Parse(R"({"name": "piece", "components": [
        {"type": "Rigidbody2D", "bodyType": "Kinematic", "mass": 2.5, "drag": 0.5, "angularDrag": 1,
         "gravityScale": 0, "freezeRotation": true},
        {"type": "BoxCollider2D", "size": [2, 0.5], "offset": [0, 0.25], "isTrigger": true,
         "sharedMaterial": "pymater/rubber"},
        {"type": "CircleCollider2D", "radius": 0.75},
        {"type": "CircleCollider2D"},
        {"type": "PolygonCollider2D", "points": [[0, 0], [1, 0], [0, 1]], "enabled": false}]})",
                               "piece.prefab");
    ASSERT_TRUE(tpl);
    // The asset goes in before Instantiate because sharedMaterial is only a key in the template
    // text; the box must end up pointing at this same material.
    tpl->AddAsset("pymater/rubber", material);
    auto made = Instantiate(*tpl);
    ASSERT_TRUE(made);
    auto check = [&](GameObject& g) {
        auto rb = g.GetComponent<Rigidbody2D>();
        EXPECT_EQ(rb->bodyType(), RigidbodyType2D::Kinematic);
        EXPECT_FLOAT_EQ(rb->mass(), 2.5f);
        EXPECT_FLOAT_EQ(rb->drag(), 0.5f);
        EXPECT_FLOAT_EQ(rb->angularDrag(), 1.0f);
        EXPECT_FLOAT_EQ(rb->gravityScale(), 0.0f);
        EXPECT_TRUE(rb->freezeRotation());
        auto box = g.GetComponent<BoxCollider2D>();
        EXPECT_EQ(box->size(), Vec2(2.0f, 0.5f)); // given, so the sprite does not size it
        EXPECT_EQ(box->offset(), Vec2(0.0f, 0.25f));
        EXPECT_TRUE(box->isTrigger());
        EXPECT_EQ(box->sharedMaterial(), material);
        EXPECT_FLOAT_EQ(box->friction(), 0.1f);
        auto circles = g.GetComponents<CircleCollider2D>();
        // ASSERT leaves only this lambda, which is enough to keep the indexing below within range.
        ASSERT_EQ(circles.size(), 2u);
        EXPECT_FLOAT_EQ(circles[0]->radius(), 0.75f);
        EXPECT_FLOAT_EQ(circles[1]->radius(), 4.5f); // no radius in the template: the sprite's
        auto poly = g.GetComponent<PolygonCollider2D>();
        EXPECT_EQ(poly->points().size(), 3u);
        EXPECT_FALSE(poly->enabled());
    };
    check(*made);
    // The provider is still installed here, so copying must carry the sizes over and not ask for 9
    // by 9 again.
    auto copy = Instantiate(*made);
    ASSERT_TRUE(copy);
    check(*copy);
    Collider2D::SetSpriteBoundsProvider(nullptr);
    Steps(1);
    EXPECT_TRUE(made->GetComponent<BoxCollider2D>()->inSimulation());
    EXPECT_FALSE(made->GetComponent<PolygonCollider2D>()->inSimulation());

    auto bad = Template::Parse(R"({"name": "bad", "components": [{"type": "Rigidbody2D", "bodyType": "Floating"}]})",
                               "bad.prefab");
    ASSERT_TRUE(bad);
    // The text parses, and the unknown bodyType value is caught only here, with the value named in
    // the log.
    EXPECT_FALSE(Instantiate(*bad));
    EXPECT_TRUE(Logged("Floating"));
}

TEST_F(PhysicsTest, PhysicsMaterialsReadTheirDataForm) {
    struct Case {
        const char* text;
        bool ok;
        float friction, bounciness;
    };
    // A left-out friction falls back to 0.4, and $type may be missing but must match when given.
    // Negative, non-numeric, non-object and cut-off input must all give null with an error.
    const Case cases[] = {
        {R"({"$type":"PhysicsMaterial2D","friction":0.4,"bounciness":0})", true, 0.4f, 0.0f},
        {R"({"$type":"PhysicsMaterial2D","friction":0,"bounciness":0.8})", true, 0.0f, 0.8f},
        {R"({"bounciness":1})", true, 0.4f, 1.0f},
        {R"({"$type":"ChapterCfg","friction":0.4})", false, 0, 0},
        {R"({"$type":"PhysicsMaterial2D","friction":-1})", false, 0, 0},
        {R"({"$type":"PhysicsMaterial2D","friction":"high"})", false, 0, 0},
        {R"([0.4, 0])", false, 0, 0},
        {R"({"friction": )", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        errors.clear();
        auto m = PhysicsMaterial2D::Parse(c.text, "pymater/test");
        EXPECT_EQ(static_cast<bool>(m), c.ok);
        EXPECT_EQ(errors.empty(), c.ok);
        if (!m) continue;
        EXPECT_FLOAT_EQ(m->friction(), c.friction);
        EXPECT_FLOAT_EQ(m->bounciness(), c.bounciness);
        EXPECT_EQ(m->key(), "pymater/test");
        EXPECT_EQ(m->name(), "test");
    }
}

TEST_F(PhysicsTest, BouncinessAndFrictionAct) {
    auto bouncy = std::make_shared<PhysicsMaterial2D>(0.4f, 1.0f);
    Ground(40.0f);
    auto* dead = Make("dead", {-5, 2});
    auto& deadRb = Body(dead);
    Circle(dead, 0.25f);
    auto* live = Make("live", {5, 2});
    auto& liveRb = Body(live);
    Circle(live, 0.25f).setSharedMaterial(bouncy);
    float deadHigh = 0, liveHigh = 0;
    bool landed = false;
    for (int i = 0; i < 120; ++i) {
        Steps(1);
        if (liveRb.velocity().y > 0) landed = true;
        // Heights count only after the first bounce, or the drop height of 2 would win; both balls
        // start level, so the dead one has landed by then too.
        if (landed) {
            deadHigh = std::max(deadHigh, deadRb.position().y);
            liveHigh = std::max(liveHigh, liveRb.position().y);
        }
    }
    EXPECT_GT(liveHigh, 1.5f);
    EXPECT_LT(deadHigh, 0.3f);
    // A material changed later reaches the collider using it.
    bouncy->setBounciness(0.0f);
    // Four seconds are enough for the ball to lose its bounce and rest at its radius, 0.25.
    Steps(200);
    EXPECT_NEAR(liveRb.position().y, 0.25f, 0.02f);
    // Friction: a box sliding on a frictionless floor keeps going.
    auto ice = std::make_shared<PhysicsMaterial2D>(0.0f, 0.0f);
    auto* rink = Make("rink", {0, -10.5f});
    Box(rink, {100, 1}).setSharedMaterial(ice);
    auto* puck = Make("puck", {0, -9.75f});
    auto& puckRb = Body(puck);
    Box(puck, {0.5f, 0.5f}).setSharedMaterial(ice);
    auto* brick = Make("brick", {-15, 0.25f}); // on the ground, friction 0.4
    auto& brickRb = Body(brick);
    Box(brick, {0.5f, 0.5f});
    Steps(10);
    puckRb.setVelocity({3, 0});
    brickRb.setVelocity({3, 0});
    // One second of friction 0.4 can remove about 3.9 of speed (0.4·9.81), so the brick slows
    // clearly while the puck keeps its 3.
    Steps(50);
    EXPECT_NEAR(puckRb.velocity().x, 3.0f, 0.01f);
    EXPECT_LT(brickRb.velocity().x, 2.0f);
}
