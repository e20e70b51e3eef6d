/*
 * Checks Rigidbody2D against hand-computed motion: gravity, forces, drag, body types, the
 * simulated flag, driven moves and rejected values. Tests build objects with the fixture's Make,
 * Body, Circle and Box helpers, advance the world with Steps, then compare velocity and pose with
 * formulas based on kDt and kG. Setters may run before the first step, so several tests rely on
 * values given early still holding once stepping starts. Objects that share a world are spaced
 * apart so that contacts do not disturb the numbers.
 */
#include <cmath>

#include "tests/engine_physics/PhysicsTestSupport.h"

using namespace engine;

namespace {
// Both values must match the step length and default gravity the simulation runs with, since the
// expected results are computed from them.
constexpr float kDt = 0.02f;
constexpr float kG = 9.81f;
} // namespace

TEST_F(PhysicsTest, FallingBodyFollowsGravityAndWritesItsPoseBack) {
    auto* ball = Make("ball", {0.0f, 10.0f});
    auto& rb = Body(ball);
    Circle(ball, 0.5f);
    rb.setAngularDrag(0.0f);
    const int n = 50;
    Steps(n);
    // Semi-implicit Euler: v_n = n·g·dt, y_n = y0 − g·dt²·n(n+1)/2.
    EXPECT_NEAR(rb.velocity().y, -kG * kDt * n, 1e-4f * kG * kDt * n);
    EXPECT_NEAR(rb.velocity().x, 0.0f, 1e-6f);
    // With n = 50 this expects about 4.997, while the exact parabola would give 5.095, so the 1e-3
    // tolerance also pins down the integration method.
    EXPECT_NEAR(ball->transform().position().y, 10.0f - kG * kDt * kDt * n * (n + 1) / 2.0f, 1e-3f);
    EXPECT_EQ(ball->transform().position().y, rb.position().y);
    EXPECT_EQ(ball->transform().position().z, 0.0f);
}

TEST_F(PhysicsTest, MassIsSetDirectlyAndAForceActsForOneStep) {
    struct Case {
        float mass;
        Vec2 size;
        Vec2 force;
    };
    // The second and third cases share mass and force but not size, which shows that mass is not
    // derived from area: both gain (0.08, 0.04).
    const Case cases[] = {{1.0f, {1, 1}, {10, 0}}, {2.5f, {1, 1}, {10, 5}}, {2.5f, {4, 3}, {10, 5}}, {0.2f, {0.1f, 0.1f}, {-1, 2}}};
    std::vector<Rigidbody2D*> bodies;
    float x = 0.0f;
    for (const Case& c : cases) {
        auto* g = Make("box", {x, 0.0f});
        x += 10.0f;
        auto& rb = Body(g, c.mass);
        rb.setGravityScale(0.0f);
        Box(g, c.size);
        bodies.push_back(&rb);
    }
    // This step comes first so the forces reach bodies already in the world; the next test adds a
    // force before any step.
    Steps(1);
    for (size_t i = 0; i < bodies.size(); ++i) bodies[i]->AddForce(cases[i].force);
    Steps(1);
    for (size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(i);
        const Vec2 dv = cases[i].force / cases[i].mass * kDt; // a = F/m, for one step
        EXPECT_NEAR(bodies[i]->velocity().x, dv.x, 1e-5f);
        EXPECT_NEAR(bodies[i]->velocity().y, dv.y, 1e-5f);
        EXPECT_EQ(bodies[i]->mass(), cases[i].mass);
    }
    Steps(3); // the force was for one step only
    for (size_t i = 0; i < bodies.size(); ++i)
        EXPECT_NEAR(bodies[i]->velocity().x, cases[i].force.x / cases[i].mass * kDt, 1e-5f);
}

TEST_F(PhysicsTest, ForceGivenBeforeTheBodyExistsIsApplied) {
    auto* g = Make("box", {0.0f, 0.0f});
    auto& rb = Body(g, 2.0f);
    rb.setGravityScale(0.0f);
    Box(g, {1, 1});
    rb.AddForce({4.0f, 0.0f});
    Steps(1);
    EXPECT_NEAR(rb.velocity().x, 4.0f / 2.0f * kDt, 1e-6f);
}

TEST_F(PhysicsTest, DragDampsLinearAndAngularVelocity) {
    struct Case {
        float drag, angularDrag;
    };
    const Case cases[] = {{0.0f, 0.0f}, {0.5f, 2.0f}, {5.0f, 0.05f}};
    std::vector<Rigidbody2D*> bodies;
    float x = 0.0f;
    for (const Case& c : cases) {
        auto* g = Make("disc", {x, 0.0f});
        x += 5.0f;
        auto& rb = Body(g);
        rb.setGravityScale(0.0f);
        rb.setDrag(c.drag);
        rb.setAngularDrag(c.angularDrag);
        rb.setVelocity({10.0f, 0.0f});
        rb.setAngularVelocity(90.0f);
        Circle(g, 0.5f);
        bodies.push_back(&rb);
    }
    Steps(2);
    for (size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(i);
        // Drag divides velocity by 1 + dt·drag each step: drag 5 gives 1/1.1, so two steps take 10
        // to about 8.264.
        float lin = 1.0f / (1.0f + kDt * cases[i].drag), ang = 1.0f / (1.0f + kDt * cases[i].angularDrag);
        EXPECT_NEAR(bodies[i]->velocity().x, 10.0f * lin * lin, 1e-4f);
        EXPECT_NEAR(bodies[i]->angularVelocity(), 90.0f * ang * ang, 1e-3f);
    }
}

TEST_F(PhysicsTest, GravityScaleScalesTheFall) {
    const float scales[] = {0.0f, 1.0f, 2.0f, -0.5f};
    std::vector<Rigidbody2D*> bodies;
    for (int i = 0; i < 4; ++i) {
        auto* g = Make("ball", {3.0f * i, 0.0f});
        auto& rb = Body(g);
        rb.setGravityScale(scales[i]);
        Circle(g, 0.5f);
        bodies.push_back(&rb);
    }
    Steps(25);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Twenty-five steps are 0.5 s, so the -0.5 scale must leave that ball rising at about
        // 2.45.
        EXPECT_NEAR(bodies[i]->velocity().y, -kG * scales[i] * kDt * 25, 1e-4f);
    }
    EXPECT_EQ(bodies[0]->position(), Vec2(0.0f, 0.0f));
    EXPECT_EQ(bodies[0]->gameObject()->transform().localPosition(), Vec3(0.0f));
}

TEST_F(PhysicsTest, GlobalGravityCanBeChanged) {
    Physics2D::setGravity({0.0f, 0.0f});
    auto* g = Make("ball", {0.0f, 0.0f});
    auto& rb = Body(g);
    Circle(g, 0.5f);
    Steps(10);
    EXPECT_EQ(rb.velocity(), Vec2(0.0f));
    Physics2D::setGravity({2.0f, 0.0f});
    Steps(10);
    EXPECT_NEAR(rb.velocity().x, 2.0f * kDt * 10, 1e-5f);
}

TEST_F(PhysicsTest, BodyTypesAndFreezeRotation) {
    auto* k = Make("kinematic", {0.0f, 0.0f});
    auto& kin = Body(k);
    kin.setBodyType(RigidbodyType2D::Kinematic);
    kin.setVelocity({1.0f, 0.0f});
    Box(k, {1, 1});
    auto* s = Make("static", {5.0f, 0.0f});
    auto& st = Body(s);
    st.setBodyType(RigidbodyType2D::Static);
    Box(s, {1, 1});
    auto* f = Make("frozen", {10.0f, 0.0f});
    auto& fr = Body(f);
    fr.setFreezeRotation(true);
    fr.setGravityScale(0.0f);
    fr.setAngularVelocity(180.0f);
    Box(f, {1, 1});
    // Fifty steps are one second: the kinematic box covers 1 unit at speed 1, and the frozen box
    // would turn half round if its 180 took effect.
    Steps(50);
    EXPECT_NEAR(kin.position().x, 1.0f, 1e-4f);   // no gravity on a kinematic body
    EXPECT_NEAR(kin.position().y, 0.0f, 1e-6f);
    EXPECT_EQ(st.position(), Vec2(5.0f, 0.0f));
    EXPECT_NEAR(fr.rotation(), 0.0f, 1e-6f);
    EXPECT_TRUE(kin.isKinematic());

    // Switching a static body to dynamic lets it fall; to kinematic keeps it put.
    st.setBodyType(RigidbodyType2D::Dynamic);
    Steps(5);
    EXPECT_LT(st.position().y, 0.0f);
    // Box2D gives static bodies zero mass, so the configured mass has to come back with the switch
    // to dynamic.
    EXPECT_FLOAT_EQ(st.mass(), 1.0f);
}

TEST_F(PhysicsTest, NotSimulatedBodyStandsStillAndIsNotFound) {
    auto* g = Make("ball", {0.0f, 0.0f});
    auto& rb = Body(g);
    Circle(g, 0.5f);
    Steps(1);
    rb.setSimulated(false);
    const Vec2 before = rb.position();
    Steps(10);
    EXPECT_EQ(rb.position(), before);
    // The query uses the body's own centre, so an empty result means that its shape is out of the
    // world.
    EXPECT_FALSE(Physics2D::OverlapPoint(before));
    rb.setSimulated(true);
    Steps(1);
    EXPECT_LT(rb.position().y, before.y);
}

TEST_F(PhysicsTest, MovePositionReachesTheTargetInOneStep) {
    auto* g = Make("platform", {0.0f, 0.0f});
    auto& rb = Body(g);
    rb.setBodyType(RigidbodyType2D::Kinematic);
    Box(g, {2, 0.2f});
    Steps(1);
    rb.MovePosition({0.5f, 0.25f});
    rb.MoveRotation(30.0f);
    Steps(1);
    EXPECT_NEAR(rb.position().x, 0.5f, 1e-5f);
    EXPECT_NEAR(rb.position().y, 0.25f, 1e-5f);
    EXPECT_NEAR(rb.rotation(), 30.0f, 1e-3f);
    EXPECT_NEAR(g->transform().eulerAngles().z, 30.0f, 1e-3f);
    EXPECT_EQ(rb.velocity(), Vec2(0.0f)); // the drive lasts one step
    // Moving 0.5 in one 0.02 step amounts to a speed of 25; if that remained, these five steps
    // would add another 2.5.
    Steps(5);
    EXPECT_NEAR(rb.position().x, 0.5f, 1e-5f);
}

TEST_F(PhysicsTest, BadBodyValuesAreLoggedAndReplaced) {
    auto* g = Make("ball", {0.0f, 0.0f});
    auto& rb = Body(g);
    rb.setMass(-1.0f);
    EXPECT_TRUE(Logged("mass must be above 0"));
    EXPECT_FLOAT_EQ(rb.mass(), 0.0001f);
    rb.setDrag(-2.0f);
    EXPECT_EQ(rb.drag(), 0.0f);
    // A NaN stored here would spread through the solver, so the velocity must read back as zero.
    rb.setVelocity({NAN, 0.0f});
    EXPECT_EQ(rb.velocity(), Vec2(0.0f));
    rb.AddForce({INFINITY, 0.0f});
    EXPECT_TRUE(Logged("AddForce needs a finite force"));
    Circle(g, 0.5f);
    Steps(2);
    EXPECT_TRUE(std::isfinite(rb.position().y));
}
