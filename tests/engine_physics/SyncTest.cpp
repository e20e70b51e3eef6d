#include <box2d/box2d.h>
#include <cmath>
#include <cstring>
#include <functional>

#include "engine/physics/PhysicsMaterial2D.h"

#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "tests/engine_physics/PhysicsTestSupport.h"

using namespace engine;

namespace {
// Moves its object by code every frame, as movers, tweens and animations do.
class Mover : public Behaviour {
public:
    BP_TYPE_NAME("TestMover")
    Vec2 speed{0.0f};
    float turn = 0.0f; // degrees per second
    void Update() override {
        Vec3 p = transform()->localPosition();
        transform()->setLocalPosition(p + Vec3(speed * Time::deltaTime(), 0.0f));
        if (turn != 0.0f) {
            Vec3 e = transform()->localEulerAngles();
            transform()->setLocalEulerAngles({e.x, e.y, e.z + turn * Time::deltaTime()});
        }
    }
};
} // namespace

TEST_F(PhysicsTest, KinematicBodyMovedByCodeCarriesAndPushesWhatItTouches) {
    auto grip = std::make_shared<PhysicsMaterial2D>(1.0f, 0.0f);
    auto* platform = Make("platform", {0, 0});
    auto& prb = Body(platform);
    prb.setBodyType(RigidbodyType2D::Kinematic);
    Box(platform, {6, 0.5f}).setSharedMaterial(grip);
    auto* crate = Make("crate", {0, 0.5f});
    Body(crate);
    Box(crate, {0.5f, 0.5f}).setSharedMaterial(grip);
    Steps(30);
    const float crateStart = crate->transform().position().x;
    auto mover = platform->AddComponent<Mover>();
    mover->speed = {1.5f, 0.0f};
    Frames(60);
    const float moved = platform->transform().position().x;
    EXPECT_NEAR(moved, 1.5f, 0.05f);
    // Driven by velocity, the platform takes the crate along by friction. It slips a little:
    // at 60 frames and 50 steps a second the platform's speed jumps between 1.25 and 2.5, more
    // than friction (μg ≈ 9.8 units/s²) follows within a step. Placed instead, it would carry nothing.
    const float carried = crate->transform().position().x - crateStart;
    EXPECT_GT(carried, 0.75f * moved);
    EXPECT_LT(carried, moved + 0.05f);
    EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.02f);
    EXPECT_EQ(prb.velocity(), Vec2(0.0f)); // the drive does not stay on the body

    // A jump of several units is a placement: nothing is flung.
    mover->speed = {0.0f, 0.0f};
    Frames(60);
    platform->transform().setLocalPosition({20, 0, 0});
    Steps(1);
    EXPECT_EQ(prb.position(), Vec2(20, 0));
    auto crateRb = crate->GetComponent<Rigidbody2D>();
    EXPECT_LT(std::fabs(crateRb->velocity().x), 0.05f);
    EXPECT_LT(std::fabs(crateRb->velocity().y), 0.3f); // only what one step of falling gives
}

TEST_F(PhysicsTest, KinematicHitReportsTheMoverSpeed) {
    auto* ball = Make("ball", {0, 0});
    Body(ball).setGravityScale(0.0f);
    Circle(ball, 0.5f);
    auto* paddle = Make("paddle", {-2, 0});
    Body(paddle).setBodyType(RigidbodyType2D::Kinematic);
    Box(paddle, {0.5f, 2});
    auto& log = Listen(ball);
    Steps(2);
    paddle->AddComponent<Mover>()->speed = {3.0f, 0.0f};
    for (int i = 0; i < 120 && log.collisions.empty(); ++i) Frames(1);
    ASSERT_EQ(log.collisions.size(), 1u);
    // The paddle moves 3/60 per frame, covered in steps of 0.02 s: 2.5 or 5 units per second.
    float speed = glm::length(log.collisions[0].relativeVelocity);
    EXPECT_GT(speed, 2.4f);
    EXPECT_LT(speed, 5.1f);
    EXPECT_GT(ball->GetComponent<Rigidbody2D>()->velocity().x, 1.0f); // pushed away
}

TEST_F(PhysicsTest, StaticColliderMovedByCodeWakesWhatItMeets) {
    Ground();
    auto* ball = Make("ball", {0, 0.25f});
    auto& rb = Body(ball);
    Circle(ball, 0.25f);
    Steps(150);
    ASSERT_FALSE(rb.IsAwake());
    auto* wall = Make("wall", {-3, 0.5f});
    Box(wall, {0.5f, 1});
    Steps(1);
    for (int i = 0; i < 40; ++i) {
        wall->transform().setLocalPosition(wall->transform().localPosition() + Vec3(0.1f, 0, 0));
        Steps(1);
    }
    EXPECT_GT(rb.position().x, 0.3f); // shoved along
}

TEST_F(PhysicsTest, CompoundShapeFollowsItsBodyAsBodiesComeAndGo) {
    auto* crate = Make("crate", {0, 5});
    auto* lid = Make("lid", {0, 0.5f}, crate);
    auto& lidBox = Box(lid, {1, 0.2f});
    Steps(5);
    EXPECT_EQ(crate->transform().position().y, 5.0f); // static so far
    auto& rb = Body(crate);
    Steps(10);
    EXPECT_LT(crate->transform().position().y, 5.0f); // the lid is now part of the falling crate
    EXPECT_EQ(lidBox.attachedRigidbody().Get(), &rb);
    EXPECT_NEAR(lid->transform().position().y - crate->transform().position().y, 0.5f, 1e-5f);
    DestroyImmediate(&rb);
    const float y = crate->transform().position().y;
    Steps(10);
    EXPECT_EQ(crate->transform().position().y, y);
    EXPECT_FALSE(lidBox.attachedRigidbody());
    EXPECT_TRUE(Physics2D::OverlapPoint({0, y + 0.5f}));
    // Moving a collider under a body makes it part of that body.
    auto* cart = Make("cart", {10, 5});
    Body(cart);
    lid->transform().SetParent(&cart->transform(), true);
    Steps(1);
    EXPECT_EQ(lidBox.attachedRigidbody()->gameObject(), cart);
}

TEST_F(PhysicsTest, BodiesUnderAParentLiveInWorldSpace) {
    // Pieces sit under the chapter's object, which may be placed, turned and scaled.
    auto* chapter = Make("chapter", {5, 2});
    chapter->transform().setLocalEulerAngles({0, 0, 90});
    chapter->transform().setLocalScale({2, 2, 1});
    auto* ball = Make("ball", {1, 0}, chapter); // world (5, 4)
    auto& rb = Body(ball);
    Circle(ball, 0.25f); // radius 0.5 in the world
    auto* free = Make("free", {10, 4});
    auto& freeRb = Body(free);
    Circle(free, 0.5f);
    Steps(30);
    Vec3 p = ball->transform().position();
    EXPECT_NEAR(p.x, 5.0f, 1e-4f);                                     // falls along world y
    EXPECT_NEAR(p.y, free->transform().position().y, 1e-4f);           // as a root body does
    EXPECT_NEAR(rb.velocity().y, freeRb.velocity().y, 1e-4f);
    EXPECT_NEAR(ball->transform().localPosition().x, 1.0f - (4.0f - p.y) / 2.0f, 1e-4f); // local axes turned
    EXPECT_NEAR(ball->transform().localPosition().y, 0.0f, 1e-4f);
    EXPECT_TRUE(Physics2D::OverlapPoint({5.45f, p.y}));

    // Moving the chapter carries its pieces: a static one with it, a falling one placed along.
    auto* post = Make("post", {0, 3}, chapter); // world (-1, 2)
    Box(post, {0.5f, 0.5f});
    Steps(1);
    EXPECT_TRUE(Physics2D::OverlapPoint({-1, 2}));
    const float before = ball->transform().position().x;
    chapter->transform().setLocalPosition({8, 2, 0});
    Steps(1);
    EXPECT_TRUE(Physics2D::OverlapPoint({2, 2}));
    EXPECT_FALSE(Physics2D::OverlapPoint({-1, 2}));
    EXPECT_NEAR(rb.position().x, before + 3.0f, 1e-4f);
    EXPECT_NEAR(ball->transform().position().x, before + 3.0f, 1e-4f);
    // Scaling the chapter scales its pieces' shapes (and spreads them): the post is now at
    // (8, 2) + 4 · (−3, 0), two units wide.
    chapter->transform().setLocalScale({4, 4, 1});
    EXPECT_TRUE(Physics2D::OverlapPoint({-4.9f, 2.9f}));
    EXPECT_FALSE(Physics2D::OverlapPoint({-5.1f, 2}));
}

// A sync passes over pieces at rest; whatever code then does to one of them, or to anything
// above it, must still reach the simulation before the next step. Each case gets its own board,
// left until every body sleeps, then changed once.
TEST_F(PhysicsTest, PiecesAtRestFollowWhatCodeDoesToThemOrAbove) {
    struct Board {
        GameObject *chapter, *holder, *other, *post, *crate, *cart, *wing, *lift;
        BoxCollider2D* postBox;
        float x; // where the chapter sits
    };
    int made = 0;
    auto build = [&] {
        Board b{};
        b.x = 40.0f * static_cast<float>(made++);
        b.chapter = Make("chapter", {b.x, 0});
        Box(Make("ground", {0, -0.5f}, b.chapter), {20, 1});
        b.crate = Make("crate", {-4, 0.5f}, b.chapter);
        Body(b.crate);
        Box(b.crate, {1, 1});
        b.cart = Make("cart", {4, 0.5f}, b.chapter);
        Body(b.cart);
        Box(b.cart, {1, 1});
        b.wing = Make("wing", {0, 1}, b.cart); // part of the cart's shape, at (x + 4, 1.5)
        Box(b.wing, {0.5f, 0.5f});
        b.holder = Make("holder", {0, 3}, b.chapter);
        b.other = Make("other", {0, 6}, b.chapter);
        b.post = Make("post", {1, 0}, b.holder); // static, at (x + 1, 3)
        b.postBox = &Box(b.post, {0.5f, 0.5f});
        b.lift = Make("lift", {-1, 0}, b.holder); // kinematic, at (x - 1, 3)
        Body(b.lift).setBodyType(RigidbodyType2D::Kinematic);
        Box(b.lift, {0.5f, 0.5f});
        return b;
    };
    auto rbOf = [](GameObject* g) { return g->GetComponent<Rigidbody2D>(); };
    auto near = [](Vec2 a, Vec2 b) { return std::abs(a.x - b.x) < 0.02f && std::abs(a.y - b.y) < 0.02f; };

    struct Case {
        const char* what;
        std::function<void(Board&)> change;
        std::function<void(Board&)> check;
    } cases[] = {
        {"a sleeping body moved by code",
         [](Board& b) {
             b.crate->transform().setLocalPosition({-2, 0.5f, 0});
         },
         [&](Board& b) {
             EXPECT_TRUE(near(rbOf(b.crate)->position(), {b.x - 2, 0.5f}));
             EXPECT_TRUE(Physics2D::OverlapPoint({b.x - 2, 0.5f}));
             EXPECT_FALSE(Physics2D::OverlapPoint({b.x - 4, 0.5f}));
         }},
        {"the chapter moved",
         [](Board& b) {
             b.chapter->transform().setLocalPosition({b.x + 0.5f, 0, 0});
         },
         [&](Board& b) {
             EXPECT_TRUE(near(rbOf(b.crate)->position(), {b.x - 3.5f, 0.5f}));
             EXPECT_TRUE(near(rbOf(b.cart)->position(), {b.x + 4.5f, 0.5f}));
             EXPECT_TRUE(near(rbOf(b.lift)->position(), {b.x - 0.5f, 3}));
             EXPECT_TRUE(Physics2D::OverlapPoint({b.x + 1.7f, 3}));    // the post
             EXPECT_TRUE(Physics2D::OverlapPoint({b.x + 4.7f, 1.5f})); // the wing
         }},
        {"the holder turned half round",
         [](Board& b) {
             b.holder->transform().setLocalEulerAngles({0, 0, 180});
         },
         [&](Board& b) {
             EXPECT_TRUE(Physics2D::OverlapPoint({b.x - 1, 3})); // the post where the lift was
             EXPECT_TRUE(near(rbOf(b.lift)->position(), {b.x + 1, 3}));
         }},
        {"the holder scaled",
         [](Board& b) {
             b.holder->transform().setLocalScale({2, 2, 1});
         },
         [&](Board& b) {
             EXPECT_TRUE(Physics2D::OverlapPoint({b.x + 2.45f, 3.45f})); // post at (x + 2, 3), 1 wide
             EXPECT_FALSE(Physics2D::OverlapPoint({b.x + 1, 3}));
         }},
        {"a part of a body moved below it",
         [](Board& b) {
             b.wing->transform().setLocalPosition({0.5f, 1, 0});
         },
         [&](Board& b) {
             EXPECT_TRUE(Physics2D::OverlapPoint({b.x + 4.7f, 1.5f}));
             EXPECT_FALSE(Physics2D::OverlapPoint({b.x + 3.8f, 1.5f}));
         }},
        {"a resting collider resized",
         [](Board& b) {
             b.postBox->setSize({2, 2});
         },
         [&](Board& b) {
             EXPECT_TRUE(Physics2D::OverlapPoint({b.x + 1.9f, 3.9f}));
         }},
        {"a resting collider made a trigger", [](Board& b) { b.postBox->setIsTrigger(true); },
         [&](Board& b) {
             Physics2D::setQueriesHitTriggers(false);
             EXPECT_FALSE(Physics2D::OverlapPoint({b.x + 1, 3}));
             Physics2D::setQueriesHitTriggers(true);
             EXPECT_TRUE(Physics2D::OverlapPoint({b.x + 1, 3}));
         }},
        {"a resting piece given another parent",
         [](Board& b) { b.post->transform().SetParent(&b.other->transform(), false); },
         [&](Board& b) {
             EXPECT_TRUE(Physics2D::OverlapPoint({b.x + 1, 6}));
             EXPECT_FALSE(Physics2D::OverlapPoint({b.x + 1, 3}));
         }},
        {"a body's parent given a parent of its own",
         [](Board& b) {
             b.holder->transform().SetParent(&b.other->transform(), false); // holder now at (x, 9)
         },
         [&](Board& b) {
             EXPECT_TRUE(near(rbOf(b.lift)->position(), {b.x - 1, 9}));
             EXPECT_TRUE(Physics2D::OverlapPoint({b.x + 1, 9}));
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Board b = build();
        Steps(120);
        ASSERT_FALSE(rbOf(b.crate)->IsAwake());
        ASSERT_FALSE(rbOf(b.cart)->IsAwake());
        Steps(3); // links looked at in full once more, then passed over
        c.change(b);
        Steps(1);
        c.check(b);
        EXPECT_TRUE(errors.empty());
    }
}

namespace {
struct Snapshot {
    std::vector<float> values;
};

// A box of walls with a heap of circles and boxes dropped into it, built through the engine.
Snapshot RunPile(int steps) {
    Clock::UseVirtual(true);
    Clock::Reset();
    Application app;
    auto& physics = PhysicsSystem::Install(app);
    auto wall = [](Vec2 p, Vec2 s) {
        auto g = GameObject::Create("wall");
        g->transform().setLocalPosition({p.x, p.y, 0});
        g->AddComponent<BoxCollider2D>()->setSize(s);
    };
    wall({0, -0.5f}, {10, 1});
    wall({-5, 4}, {1, 10});
    wall({5, 4}, {1, 10});
    std::vector<Ref<Rigidbody2D>> bodies;
    for (int i = 0; i < 40; ++i) {
        auto g = GameObject::Create("piece");
        g->transform().setLocalPosition({-3.5f + (i % 8) * 1.0f, 2.0f + (i / 8) * 1.1f, 0});
        g->transform().setLocalEulerAngles({0, 0, i * 7.0f});
        auto rb = g->AddComponent<Rigidbody2D>();
        rb->setMass(0.5f + 0.1f * (i % 5));
        if (i % 2) g->AddComponent<CircleCollider2D>()->setRadius(0.3f);
        else g->AddComponent<BoxCollider2D>()->setSize({0.6f, 0.4f});
        bodies.push_back(rb);
    }
    int64_t target = physics.stepCount() + steps;
    while (physics.stepCount() < target) app.Frame();
    Snapshot s;
    for (auto& rb : bodies) {
        Vec3 p = rb->gameObject()->transform().position();
        s.values.insert(s.values.end(), {p.x, p.y, rb->rotation(), rb->velocity().x, rb->velocity().y});
    }
    return s;
}
} // namespace

TEST(PhysicsDeterminism, TheSameRunGivesTheSamePositionsToTheLastBit) {
    Snapshot a = RunPile(150), b = RunPile(150);
    ASSERT_EQ(a.values.size(), b.values.size());
    EXPECT_EQ(std::memcmp(a.values.data(), b.values.data(), a.values.size() * sizeof(float)), 0);
    // And the pile did something.
    float spread = 0;
    for (size_t i = 0; i < a.values.size(); i += 5) spread += std::fabs(a.values[i + 2]);
    EXPECT_GT(spread, 1.0f);
}

TEST_F(PhysicsTest, EngineStepMatchesARawBox2DWorld) {
    // The same bodies made straight in Box2D, in the same order, with the same mass data.
    b2World raw(b2Vec2(0.0f, -9.81f));
    std::vector<b2Body*> rawBodies;
    std::vector<Rigidbody2D*> bodies;
    for (int i = 0; i < 12; ++i) {
        Vec2 p{-2.0f + (i % 4) * 1.1f, 1.0f + (i / 4) * 1.2f};
        auto* g = Make("piece", p);
        auto& rb = Body(g, 1.5f);
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(p.x, p.y);
        def.angularDamping = 0.05f;
        b2Body* body = raw.CreateBody(&def);
        b2FixtureDef fd;
        fd.density = 1.0f;
        fd.friction = 0.4f;
        b2CircleShape circle;
        b2PolygonShape box;
        if (i % 2) {
            Circle(g, 0.4f);
            circle.m_radius = 0.4f;
            fd.shape = &circle;
        } else {
            Box(g, {0.8f, 0.6f});
            b2Vec2 v[4] = {{-0.4f, -0.3f}, {0.4f, -0.3f}, {0.4f, 0.3f}, {-0.4f, 0.3f}};
            box.Set(v, 4);
            fd.shape = &box;
        }
        body->CreateFixture(&fd);
        b2MassData md;
        body->GetMassData(&md);
        md.I *= 1.5f / md.mass;
        md.mass = 1.5f;
        body->SetMassData(&md);
        rawBodies.push_back(body);
        bodies.push_back(&rb);
    }
    auto* floor = Make("floor", {0, -0.5f});
    Box(floor, {10, 1});
    b2BodyDef fdef;
    fdef.position.Set(0, -0.5f);
    b2Body* rawFloor = raw.CreateBody(&fdef);
    b2PolygonShape floorShape;
    floorShape.SetAsBox(5, 0.5f);
    b2FixtureDef ffd;
    ffd.shape = &floorShape;
    ffd.friction = 0.4f;
    rawFloor->CreateFixture(&ffd);

    for (int i = 0; i < 120; ++i) {
        Steps(1);
        raw.Step(0.02f, 8, 3);
    }
    for (size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(i);
        b2Vec2 p = rawBodies[i]->GetPosition();
        EXPECT_EQ(bodies[i]->position(), Vec2(p.x, p.y));
        EXPECT_EQ(bodies[i]->rotation(), rawBodies[i]->GetAngle() * kRad2Deg);
    }
}

TEST_F(PhysicsTest, EachSceneHasItsOwnWorld) {
    SceneManager::SetLoader([this](const std::string& name, Scene&) {
        if (name != "Next") return false;
        auto* g = Make("fresh", {0, 0});
        Body(g);
        Circle(g, 0.5f);
        return true;
    });
    auto* old = Make("old", {10, 0});
    Box(old, {1, 1});
    auto* keeper = Make("keeper", {-10, 0});
    Box(keeper, {1, 1});
    app->DontDestroyOnLoad(keeper);
    Steps(2);
    EXPECT_TRUE(Physics2D::OverlapPoint({-10, 0}));
    app->LoadScene("Next");
    Frames(1);
    Steps(2);
    EXPECT_FALSE(Physics2D::OverlapPoint({10, 0}));
    EXPECT_TRUE(Physics2D::OverlapPoint({-10, 0})); // the persistent scene keeps its world
    auto fresh = Physics2D::OverlapCircle({0, 0}, 1.0f);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->gameObject()->name(), "fresh");
    EXPECT_EQ(physics->worlds().size(), 2u);
    SceneManager::SetLoader(nullptr);
}
