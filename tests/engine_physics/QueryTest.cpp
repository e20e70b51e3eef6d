/*
 * Checks point, circle and ray queries against small scenes whose answers can be worked out by
 * hand. No test here runs a frame or a step, so each query has to take in pending additions, moves
 * and switches by itself. Overlap results are expected with lower z first and ray results with the
 * nearest first, while a bad argument finds nothing and logs an error. The last test does without
 * the fixture because it needs an application that has no physics system yet.
 */
#include "tests/engine_physics/PhysicsTestSupport.h"

using namespace engine;

TEST_F(PhysicsTest, OverlapPointPicksTheColliderNearestTheViewer) {
    struct Case {
        float zFirst, zSecond;
        const char* expected;
    };
    // Lower z wins whichever object was made first; at equal z the test expects the one made
    // first.
    const Case cases[] = {{0.5f, -0.5f, "second"}, {-0.5f, 0.5f, "first"}, {0.0f, 0.0f, "first"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        auto* first = Make("first", {0, 0});
        // Make sets z to 0, so the depth under test has to be set afterwards.
        first->transform().setLocalPosition({0, 0, c.zFirst});
        Box(first, {2, 2});
        auto* second = Make("second", {0.5f, 0});
        second->transform().setLocalPosition({0.5f, 0, c.zSecond});
        Circle(second, 1.0f);
        auto hit = Physics2D::OverlapPoint({0.25f, 0});
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->gameObject()->name(), c.expected);
        EXPECT_EQ(Physics2D::OverlapPointAll({0.25f, 0}).size(), 2u);
        // This corner lies in the box but about 1.66 from the circle's centre, outside its radius
        // of 1.
        EXPECT_EQ(Physics2D::OverlapPoint({-0.9f, 0.9f})->gameObject(), first);
        EXPECT_FALSE(Physics2D::OverlapPoint({3, 3}));
        // Both must go before the next case, or its queries would find them as well.
        DestroyImmediate(first);
        DestroyImmediate(second);
    }
}

TEST_F(PhysicsTest, OverlapCircleAllFindsEveryColliderInReach) {
    const float xs[] = {0.0f, 2.0f, 5.0f};
    const float zs[] = {0.0f, -1.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        std::string name = "c";
        name += std::to_string(i); // (not "c" + …: GCC 12 warns wrongly on that at -O3)
        auto* g = Make(name, {xs[i], 0});
        g->transform().setLocalPosition({xs[i], 0, zs[i]});
        Body(g).setGravityScale(0.0f);
        Circle(g, 0.5f);
    }
    auto* wall = Make("wall", {0, -3});
    Box(wall, {20, 1});
    // A reach of 2 covers c0 and the centre of c1, but c2 begins at x = 4.5 and the wall's top is
    // 2.5 away.
    auto found = Physics2D::OverlapCircleAll({0, 0}, 2.0f);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->gameObject()->name(), "c1"); // lower z first
    EXPECT_EQ(found[1]->gameObject()->name(), "c0");
    EXPECT_EQ(Physics2D::OverlapCircleAll({0, 0}, 2.6f).size(), 3u); // reaches the wall's top at −2.5
    EXPECT_TRUE(Physics2D::OverlapCircleAll({0, 10}, 1.0f).empty());
    EXPECT_EQ(Physics2D::OverlapCircle({5, 0.4f}, 0.2f)->gameObject()->name(), "c2");
    EXPECT_TRUE(Physics2D::OverlapCircleAll({0, 0}, -1.0f).empty());
    EXPECT_TRUE(Logged("radius 0 or more"));
}

TEST_F(PhysicsTest, RaycastHitsTheFirstColliderAndOneItStartsInAtOnce) {
    auto* a = Make("a", {0, 0});
    Box(a, {1, 1});
    auto* b = Make("b", {3, 0});
    Body(b).setGravityScale(0.0f);
    auto& bCircle = Circle(b, 0.5f);
    auto* sensor = Make("sensor", {-3, 0});
    // Spans x from -3.5 to -2.5, so the rays that start at -1.5 or further right and go right do
    // not meet it.
    Box(sensor, {1, 4}).setIsTrigger(true);

    auto hit = Physics2D::Raycast({-1.5f, 0}, {1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider->gameObject(), a);
    // The left face of "a" is at x = -0.5, and -0.5 - (-1.5) = 1.
    EXPECT_NEAR(hit.distance, 1.0f, 1e-5f);
    EXPECT_NEAR(hit.point.x, -0.5f, 1e-5f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-5f);
    EXPECT_FALSE(hit.rigidbody);

    // Starting inside "a": Box2D alone would report "b"; the start point is tested first.
    hit = Physics2D::Raycast({0.2f, 0}, {2, 0}, 100.0f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider->gameObject(), a);
    EXPECT_EQ(hit.distance, 0.0f);
    EXPECT_EQ(hit.point, Vec2(0.2f, 0));
    // With no surface crossed, the normal is the reversed ray direction at unit length: {2, 0}
    // gives (-1, 0).
    EXPECT_EQ(hit.normal, Vec2(-1, 0));

    // Upwards from inside the moving body: its collider and its body come back.
    hit = Physics2D::Raycast({3, 0.1f}, {0, 1}, 100.0f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider.Get(), &bCircle);
    EXPECT_EQ(hit.rigidbody->gameObject(), b);

    EXPECT_FALSE(Physics2D::Raycast({-1.5f, 0}, {1, 0}, 0.9f)); // too short
    EXPECT_FALSE(Physics2D::Raycast({0, 5}, {1, 0}));

    // Triggers are hit unless switched off.
    EXPECT_EQ(Physics2D::Raycast({-5, 0}, {1, 0}).collider->gameObject(), sensor);
    // This switch is shared by all queries, so it is turned back on before the later checks.
    Physics2D::setQueriesHitTriggers(false);
    EXPECT_EQ(Physics2D::Raycast({-5, 0}, {1, 0}).collider->gameObject(), a);
    // This ray starts inside the sensor, so the test of the start point must skip triggers as
    // well.
    EXPECT_EQ(Physics2D::Raycast({-3, 0}, {1, 0}).collider->gameObject(), a);
    Physics2D::setQueriesHitTriggers(true);

    auto all = Physics2D::RaycastAll({0.2f, 0}, {1, 0}, 10.0f);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].collider->gameObject(), a);
    EXPECT_EQ(all[1].collider->gameObject(), b);
    // The near edge of "b" is at 3 - 0.5 = 2.5, and 2.5 - 0.2 = 2.3; "a" comes first at distance 0
    // because the ray starts in it.
    EXPECT_NEAR(all[1].distance, 2.3f, 1e-5f);

    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {0, 0}));
    EXPECT_TRUE(Logged("direction non-zero"));
}

TEST_F(PhysicsTest, QueriesSeeWhatCodeJustMovedAddedOrSwitchedOff) {
    auto* g = Make("piece", {0, 0});
    auto& box = Box(g, {1, 1});
    EXPECT_TRUE(Physics2D::OverlapPoint({0, 0})); // added this frame
    g->transform().setLocalPosition({5, 0, 0});
    EXPECT_FALSE(Physics2D::OverlapPoint({0, 0}));
    EXPECT_TRUE(Physics2D::OverlapPoint({5, 0}));
    EXPECT_NEAR(box.bounds().center.x, 5.0f, 1e-6f);
    EXPECT_EQ(box.bounds().size, Vec2(1.0f, 1.0f));
    box.setEnabled(false);
    EXPECT_FALSE(Physics2D::OverlapPoint({5, 0}));
    EXPECT_FALSE(box.OverlapPoint({5, 0}));
    // A disabled collider reports empty bounds instead of its last ones.
    EXPECT_EQ(box.bounds().size, Vec2(0.0f, 0.0f));
    // Switched on again first, so that only the inactive object can explain the next miss.
    box.setEnabled(true);
    g->SetActive(false);
    EXPECT_FALSE(Physics2D::OverlapPoint({5, 0}));
}

TEST(PhysicsWithoutSystem, QueriesLogAndFindNothing) {
    std::vector<std::string> errors;
    auto previous = Log::SetSink([&](LogLevel l, const std::string& m) {
        if (l == LogLevel::Error) errors.push_back(m);
    });
    {
        // The inner block ends the application while the sink and the list it writes to still
        // exist.
        Application app;
        auto g = GameObject::Create("piece");
        g->AddComponent<BoxCollider2D>();
        EXPECT_FALSE(Physics2D::OverlapPoint({0, 0}));
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors.back().find("no PhysicsSystem"), std::string::npos);
        // Made later, the system takes in what is already there.
        PhysicsSystem::Install(app);
        EXPECT_TRUE(Physics2D::OverlapPoint({0, 0}));
    }
    Log::SetSink(previous);
}
