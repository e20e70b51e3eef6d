#include <algorithm>
#include <cmath>

#include "engine/core/Application.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/engine_physics/PhysicsTestSupport.h"

using namespace engine;

using Lines = std::vector<std::string>;

TEST_F(PhysicsTest, TriggerEnterAndExitComeOnceEachInOrderToBothSides) {
    auto* zone = Make("zone", {0.0f, 0.0f});
    Box(zone, {4.0f, 1.0f}).setIsTrigger(true);
    Listen(zone);
    auto* ball = Make("ball", {0.0f, 3.0f});
    Body(ball);
    Circle(ball, 0.25f);
    Listen(ball);

    int enterStep = -1, exitStep = -1;
    for (int i = 0; i < 150 && exitStep < 0; ++i) {
        Steps(1);
        if (enterStep < 0 && !journal().empty()) enterStep = i;
        if (journal().size() >= 4) exitStep = i;
    }
    EXPECT_EQ(journal(), (Lines{"zone>enter:ball", "ball>enter:zone", "zone>exit:ball", "ball>exit:zone"}));
    EXPECT_GT(enterStep, 0);
    EXPECT_GT(exitStep, enterStep);
    Steps(50);
    EXPECT_EQ(journal().size(), 4u);
}

TEST_F(PhysicsTest, CollisionRelativeVelocityIsTheApproachSpeedBeforeTheSolver) {
    auto* ground = Ground();
    auto& groundLog = Listen(ground);
    auto* ball = Make("ball", {0.0f, 4.5f}); // falls 4 units before it touches
    auto& rb = Body(ball, 2.0f);
    Circle(ball, 0.5f);
    auto& ballLog = Listen(ball);
    for (int i = 0; i < 200 && ballLog.collisions.empty(); ++i) Steps(1);
    ASSERT_EQ(ballLog.collisions.size(), 1u);
    ASSERT_EQ(groundLog.collisions.size(), 1u);
    const Collision2D& c = ballLog.collisions[0];
    // The ground is still, so the ball sees the ground approach at minus its own velocity: as the
    // step began, or, when Box2D finds the touch by time of impact, after this step's gravity.
    // Either way before the solver stopped the ball, as it has by now.
    const Vec2 before = ballLog.velocityBeforeStep, after = before + Vec2(0.0f, -9.81f * 0.02f);
    EXPECT_TRUE(glm::length(c.relativeVelocity + before) < 1e-5f || glm::length(c.relativeVelocity + after) < 1e-5f)
        << c.relativeVelocity.y << " vs " << before.y << " / " << after.y;
    EXPECT_NEAR(glm::length(c.relativeVelocity), std::sqrt(2.0f * 9.81f * 4.0f), 0.25f);
    EXPECT_GT(c.relativeVelocity.y, 0.0f);
    EXPECT_GT(std::fabs(c.relativeVelocity.y), std::fabs(rb.velocity().y) + 5.0f);
    EXPECT_EQ(groundLog.collisions[0].relativeVelocity, -c.relativeVelocity);
    // Who is who, seen from the ball.
    EXPECT_EQ(c.gameObject(), ground);
    EXPECT_EQ(c.otherCollider->gameObject(), ball);
    EXPECT_FALSE(c.rigidbody);
    EXPECT_EQ(c.otherRigidbody.Get(), &rb);
    ASSERT_GE(c.contactCount, 1);
    EXPECT_NEAR(c.contacts[0].normal.y, 1.0f, 1e-4f); // from the ground towards the ball
    EXPECT_NEAR(c.contacts[0].point.y, 0.0f, 0.05f);
    EXPECT_NEAR(groundLog.collisions[0].contacts[0].normal.y, -1.0f, 1e-4f);
    // Resting on the ground makes no further enter.
    Steps(100);
    EXPECT_EQ(ballLog.collisions.size(), 1u);
}

TEST_F(PhysicsTest, MessagesGoToTheColliderObjectAndItsBodyObject) {
    Ground();
    auto* cart = Make("cart", {0.0f, 3.0f});
    auto& rb = Body(cart, 3.0f);
    auto* wheel = Make("wheel", {1.0f, 0.0f}, cart);
    auto& wheelCollider = Circle(wheel, 0.5f);
    auto* tail = Make("tail", {-1.0f, 0.5f}, cart);
    Box(tail, {0.5f, 0.5f}); // keeps the cart from tipping over the wheel
    auto& cartLog = Listen(cart);
    auto& wheelLog = Listen(wheel);
    Steps(120);
    EXPECT_EQ(wheelCollider.attachedRigidbody().Get(), &rb);
    ASSERT_EQ(wheelLog.collisions.size(), 1u);
    EXPECT_EQ(wheelLog.collisions[0].otherCollider.Get(), &wheelCollider);
    EXPECT_EQ(wheelLog.collisions[0].otherRigidbody.Get(), &rb);
    // The cart hears of the wheel's touch and of the tail's.
    EXPECT_EQ(cartLog.collisions.size(), 2u);
    EXPECT_EQ(journal().front(), "wheel>hit:ground");
    // The children ride on the body.
    Vec3 expected = cart->transform().TransformPoint({1.0f, 0.0f, 0.0f});
    EXPECT_NEAR(glm::length(wheel->transform().position() - expected), 0.0f, 1e-5f);
    EXPECT_LT(cart->transform().position().y, 1.5f);
}

namespace {
// A ball held still inside a trigger zone, both listening.
struct InZone {
    GameObject* zone;
    GameObject* ball;
    Collider2D* zoneCollider;
    Collider2D* ballCollider;
    Rigidbody2D* rb;
};
} // namespace

class LeavingTest : public PhysicsTest {
protected:
    InZone Place() {
        InZone s;
        s.zone = Make("zone", {0.0f, 0.0f});
        s.zoneCollider = &Box(s.zone, {4.0f, 4.0f});
        s.zoneCollider->setIsTrigger(true);
        Listen(s.zone);
        s.ball = Make("ball", {0.0f, 0.0f});
        s.rb = &Body(s.ball);
        s.rb->setGravityScale(0.0f);
        s.ballCollider = &Circle(s.ball, 0.5f);
        Listen(s.ball);
        Steps(1);
        EXPECT_EQ(journal(), (Lines{"zone>enter:ball", "ball>enter:zone"}));
        journal().clear();
        return s;
    }
};

TEST_F(LeavingTest, ColliderThatLeavesSendsItsExitsAtOnce) {
    struct Case {
        const char* name;
        std::function<void(InZone&)> leave, back;
        Lines exits;       // right after leaving, before any frame
        bool backEnters;   // coming back enters again
    };
    const std::vector<Case> cases = {
        {"ball collider disabled", [](InZone& s) { s.ballCollider->setEnabled(false); },
         [](InZone& s) { s.ballCollider->setEnabled(true); }, {"zone>exit:ball", "ball>exit:zone"}, true},
        {"zone collider disabled", [](InZone& s) { s.zoneCollider->setEnabled(false); },
         [](InZone& s) { s.zoneCollider->setEnabled(true); }, {"zone>exit:ball", "ball>exit:zone"}, true},
        // An inactive object hears nothing.
        {"ball deactivated", [](InZone& s) { s.ball->SetActive(false); }, [](InZone& s) { s.ball->SetActive(true); },
         {"zone>exit:ball"}, true},
        {"zone deactivated", [](InZone& s) { s.zone->SetActive(false); }, [](InZone& s) { s.zone->SetActive(true); },
         {"ball>exit:zone"}, true},
        {"body not simulated", [](InZone& s) { s.rb->setSimulated(false); }, [](InZone& s) { s.rb->setSimulated(true); },
         {"zone>exit:ball", "ball>exit:zone"}, true},
        {"ball destroyed at once", [](InZone& s) { DestroyImmediate(s.ball); }, [](InZone&) {}, {"zone>exit:ball"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal().clear();
        InZone s = Place();
        c.leave(s);
        EXPECT_EQ(journal(), c.exits);
        journal().clear();
        Steps(3);
        EXPECT_TRUE(journal().empty());
        c.back(s);
        Steps(2);
        if (c.backEnters) {
            EXPECT_EQ(journal(), (Lines{"zone>enter:ball", "ball>enter:zone"}));
        }
        for (auto& root : std::vector<std::shared_ptr<GameObject>>(app->activeScene().roots())) DestroyImmediate(root.get());
    }
}

TEST_F(LeavingTest, DestroyedObjectLeavesAtTheEndOfTheFrame) {
    InZone s = Place();
    Destroy(s.ball);
    EXPECT_TRUE(journal().empty()); // still there for the rest of the frame
    Frames(1);
    EXPECT_EQ(journal(), (Lines{"zone>exit:ball"}));
    EXPECT_EQ(physics->worlds().front()->bodyCount(), 1u);
    EXPECT_FALSE(Physics2D::OverlapPoint({0.0f, 0.0f}).Get() == s.ballCollider);
}

TEST_F(LeavingTest, AColliderWhoseBodyGoesBecomesStatic) {
    InZone s = Place();
    DestroyImmediate(s.rb);
    // The collider stays and gets a static body; its touch is not ended on the spot…
    EXPECT_TRUE(journal().empty());
    EXPECT_FALSE(s.ballCollider->attachedRigidbody());
    Steps(1);
    EXPECT_TRUE(s.ballCollider->inSimulation());
    // …but a static collider does not touch a static trigger, so the step ends it.
    EXPECT_EQ(journal(), (Lines{"zone>exit:ball", "ball>exit:zone"}));
    EXPECT_FALSE(s.ballCollider->IsTouching(*s.zoneCollider));
}

TEST_F(PhysicsTest, CallbacksMayDestroyChangeAndAddThings) {
    Ground();
    auto* spikes = Make("spikes", {0.0f, 0.25f});
    Box(spikes, {2.0f, 0.5f});
    auto& spikesLog = Listen(spikes);
    auto* ball = Make("ball", {0.0f, 3.0f});
    Body(ball);
    Circle(ball, 0.25f);
    Listen(ball);
    // The spikes take the ball away at once, from inside the message.
    spikesLog.onCollision = [](const Collision2D& c) { DestroyImmediate(c.gameObject()); };
    Steps(60);
    EXPECT_EQ(journal(), (Lines{"spikes>hit:ball"})); // the ball was gone before its turn
    EXPECT_EQ(physics->worlds().front()->bodyCount(), 2u);

    // A bouncer that sets velocity, and one that grows a new collider on its visitor.
    auto* pad = Make("pad", {5.0f, 0.25f});
    Box(pad, {2.0f, 0.5f});
    auto& padLog = Listen(pad);
    auto* ball2 = Make("ball2", {5.0f, 3.0f});
    auto& rb2 = Body(ball2);
    Circle(ball2, 0.25f);
    padLog.onCollision = [&](const Collision2D& c) {
        c.rigidbody->setVelocity({0.0f, 8.0f});
        Box(c.gameObject(), {0.2f, 0.2f}).setOffset({0.0f, -0.4f});
        Destroy(c.otherCollider->gameObject(), 0); // the pad goes at the end of the frame
    };
    journal().clear();
    float highest = 0.0f;
    for (int i = 0; i < 60; ++i) {
        Steps(1);
        highest = std::max(highest, rb2.position().y);
    }
    EXPECT_EQ(journal(), (Lines{"pad>hit:ball2"}));
    EXPECT_GT(highest, 3.5f); // flung up by the velocity set in the message
    EXPECT_EQ(ball2->GetComponents<Collider2D>().size(), 2u);
    EXPECT_TRUE(ball2->GetComponent<BoxCollider2D>()->inSimulation());
}

TEST_F(PhysicsTest, DeactivatingTheOtherSideInsideEnterStopsItsEnterAndSendsTheExit) {
    auto* zone = Make("zone", {0.0f, 0.0f});
    Box(zone, {4.0f, 4.0f}).setIsTrigger(true);
    auto& zoneLog = Listen(zone);
    auto* ball = Make("ball", {0.0f, 0.0f});
    Body(ball).setGravityScale(0.0f);
    Circle(ball, 0.5f);
    Listen(ball);
    zoneLog.onEnter = [](Collider2D& other) { other.gameObject()->SetActive(false); };
    Steps(2);
    EXPECT_EQ(journal(), (Lines{"zone>enter:ball", "zone>exit:ball"}));
}

TEST_F(PhysicsTest, RebuiltShapesKeepTheirTouches) {
    auto* zone = Make("zone", {0.0f, 0.0f});
    auto& zoneBox = Box(zone, {2.0f, 2.0f});
    zoneBox.setIsTrigger(true);
    Listen(zone);
    auto* ball = Make("ball", {0.0f, 0.0f});
    Body(ball).setGravityScale(0.0f);
    Circle(ball, 0.25f);
    Steps(1);
    ASSERT_EQ(journal(), (Lines{"zone>enter:ball"}));
    // Scaled frame by frame (as a tween does): the shape changes where it is.
    for (int i = 1; i <= 20; ++i) {
        float s = 1.0f + 0.05f * i;
        zone->transform().setLocalScale({s, s, 1.0f});
        Frames(1);
    }
    // A new outline with a different number of pieces replaces the fixtures altogether.
    // Another collider is another pair: the box's exit now, the polygon's enter after the step.
    auto poly = zone->AddComponent<PolygonCollider2D>();
    poly->setIsTrigger(true);
    poly->setPoints({{-1, -1}, {1, -1}, {1, 1}, {0, 0.2f}, {-1, 1}});
    EXPECT_EQ(poly->pieces().size(), 2u);
    zoneBox.setEnabled(false);
    Steps(2);
    EXPECT_EQ(journal(), (Lines{"zone>enter:ball", "zone>exit:ball", "zone>enter:ball"}));
    journal().clear();
    // A new outline with another number of pieces replaces the fixtures; the touch goes on.
    poly->setPoints({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}});
    Steps(2);
    poly->setPoints({{-1, -1}, {1, -1}, {1, 1}, {0, 0.5f}, {-1, 1}, {-0.8f, 0.3f}}); // three again
    Steps(2);
    EXPECT_TRUE(journal().empty());
    // Shrunk away from the ball: a real exit, after the step that finds it.
    zone->transform().setLocalScale({0.05f, 0.05f, 1.0f});
    zone->transform().setLocalPosition({3.0f, 0.0f, 0.0f});
    Steps(1);
    EXPECT_EQ(journal(), (Lines{"zone>exit:ball"}));
}

TEST_F(PhysicsTest, ARestingBodyOnAScaledFloorIsNotHitAgain) {
    auto* floor = Ground(4.0f);
    auto* box = Make("crate", {0.0f, 0.3f});
    Body(box);
    Box(box, {0.5f, 0.5f});
    auto& log = Listen(box);
    Steps(60);
    ASSERT_EQ(log.collisions.size(), 1u);
    for (int i = 0; i < 30; ++i) {
        floor->transform().setLocalScale({1.0f + 0.02f * i, 1.0f, 1.0f});
        Frames(1);
    }
    EXPECT_EQ(log.collisions.size(), 1u);
    EXPECT_NEAR(box->transform().position().y, 0.25f, 0.02f);
}

