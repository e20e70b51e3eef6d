/*
 * Checks the push that follows a shattering, first as a bare formula on single bodies and then
 * through an ExplosionForce object that waits for the next physics step. That object takes its
 * settings from a MyDestructon and must still work when the shattered piece is destroyed straight
 * afterwards. It pushes either the surrounding bodies or just the fragments, and removes itself
 * after 1000 ms. Bodies weigh 1 kg and float, so a force F acting for one step shows as a speed of
 * F × 0.02.
 */
#include "tests/objects_springbomb/PieceWorld.h"

#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "src/objects/ExplosionForce.h"
#include "src/objects/MyDestructon.h"

namespace springbombtest {
namespace {

class ExplosionForceTest : public PieceWorld {
protected:
    // A free body (1 kg, no gravity, no drag) with a small circle at a world point.
    engine::Ref<engine::Rigidbody2D> Body(const std::string& name, engine::Vec2 at) {
        auto go = engine::GameObject::Create(name);
        go->transform().setPosition({at.x, at.y, 0});
        auto rb = go->AddComponent<engine::Rigidbody2D>();
        rb->setGravityScale(0);
        rb->setMass(1);
        go->AddComponent<engine::CircleCollider2D>()->setRadius(0.2f);
        return rb;
    }
    // A shattering whose piece has already gone, the way a pusher finds it.
    engine::Ref<ExplosionForce> Pusher(engine::Vec2 at, float force, float radius, bool haveForce,
                                       std::vector<engine::Ref<engine::GameObject>> fragments,
                                       engine::Vec2 dec) {
        auto piece = engine::GameObject::Create("piece");
        auto des = piece->AddComponent<MyDestructon>();
        des->_force = force;
        des->_radius = radius;
        des->_bHaveForce = haveForce;
        des->_fragments = std::move(fragments);
        auto go = engine::GameObject::Create("ExplosionForce");
        auto pusher = go->AddComponent<ExplosionForce>();
        pusher->doExplosion(des.Get(), {at.x, at.y, 0}, dec);
        // Destroyed right after doExplosion() and before any physics step, so the delayed push has
        // to manage without the piece.
        engine::Destroy(piece.Get());
        return pusher;
    }
};

// The force is (1 - distance / radius) × force along the line from the centre, plus dec. For the
// body at (3, 4) the distance is 5 of 10, so 50 along (0.6, 0.8) gives (30, 40); dec makes it (30,
// 50), and one step gives the speed (0.6, 1.0). Beyond the radius the factor turns negative: at 6
// of 5 it is -0.2, a pull of 20.
TEST_F(ExplosionForceTest, ForceFallsOffLinearlyAndIsNotClamped) {
    struct Case {
        engine::Vec2 body;
        float force, radius;
        engine::Vec2 dec;
        engine::Vec2 dv; // velocity after one step of 0.02 s on 1 kg
    } cases[] = {
        {{1, 0}, 200, 5, {0, 0}, {(1 - 1 / 5.0f) * 200 * 0.02f, 0}},
        {{0, -2.5f}, 200, 5, {0, 0}, {0, -0.5f * 200 * 0.02f}},
        {{6, 0}, 100, 5, {0, 0}, {-0.2f * 100 * 0.02f, 0}}, // beyond the radius: pulled in
        {{3, 4}, 100, 10, {0, 10}, {0.6f * 50 * 0.02f, (0.8f * 50 + 10) * 0.02f}}, // plus decForce
        {{0, 0}, 100, 5, {10, 0}, {10 * 0.02f, 0}}, // at the centre: decForce only
    };
    int n = 0;
    for (const Case& c : cases) {
        auto rb = Body("b" + std::to_string(n++), c.body);
        Frames(1);
        ExplosionForce::AddExplosionForce(*rb, c.force, {0, 0, 0}, c.radius, c.dec);
        // Two frames last 33 ms and so contain a step of 20 ms. A second step would do no harm,
        // since a force acts for one step and nothing slows the body afterwards.
        Frames(2); // at least one physics step
        EXPECT_NEAR(rb->velocity().x, c.dv.x, 1e-4f) << c.body.x << "," << c.body.y;
        EXPECT_NEAR(rb->velocity().y, c.dv.y, 1e-4f) << c.body.x << "," << c.body.y;
        // Removed so that it cannot collide with the body of the next case, which is placed around
        // the same centre.
        engine::Destroy(rb->gameObject());
    }
}

TEST_F(ExplosionForceTest, PushesTheBodiesAroundOnceAfterThePieceHasGone) {
    auto near = Body("near", {2, 0});
    // Stands as far from the centre as "near", so its name is the only reason it stays still.
    auto hero = Body("hero", {-2, 0});
    auto far = Body("far", {0, 6});
    // A collider without a rigid body inside the radius: the search for bodies meets it and has to
    // pass over it.
    auto wall = engine::GameObject::Create("wall");
    wall->transform().setPosition({0, -2, 0});
    wall->AddComponent<engine::BoxCollider2D>()->setSize({1, 1});
    Frames(1);
    auto pusher = Pusher({0, 0}, 200, 5, true, {}, {0, 0});
    EXPECT_FALSE(pusher->pushed()) << "it waits for the next physics step";
    EXPECT_TRUE(RunUntil([&] { return pusher->pushed(); }, 3));
    // Further steps would add to the speed if the push were repeated; it must stay at 0.6 × 200 ×
    // 0.02 = 2.4.
    Frames(3);
    EXPECT_NEAR(near->velocity().x, 0.6f * 200 * 0.02f, 1e-3f) << "pushed once";
    EXPECT_LT(glm::length(hero->velocity()), 1e-6f) << "a body named hero is left alone";
    EXPECT_LT(glm::length(far->velocity()), 1e-6f) << "outside the radius";
    EXPECT_EQ(pusher->gameObject()->transform().position(), engine::Vec3(0, 0, 0));
    // The few frames already run count towards the 1000 ms, so this stops just short of the end
    // and the next wait goes past it.
    RunMs(900);
    EXPECT_TRUE(pusher);
    RunMs(150);
    EXPECT_FALSE(pusher) << "gone 1000 ms after it was started";
}

TEST_F(ExplosionForceTest, WithoutBodyPushItThrowsOnlyTheFragmentsThroughEverything) {
    auto bystander = Body("bystander", {1, 0});
    auto frag = Body("frag", {0, 1});
    // A fragment without a body cannot be thrown, but its collider must still be switched off.
    auto fragNoBody = engine::GameObject::Create("frag2");
    fragNoBody->AddComponent<engine::BoxCollider2D>();
    Frames(1);
    Pusher({0, 0}, 100, 5, false, {engine::RefTo(frag->gameObject()), fragNoBody}, {0, 5});
    Frames(3);
    // At distance 1 of 5 the factor is 0.8, so the force is 80 plus 5 from dec, and one step gives
    // a speed of 1.7. The bystander, equally far away, gets nothing.
    EXPECT_NEAR(frag->velocity().y, (0.8f * 100 + 5) * 0.02f, 1e-3f);
    EXPECT_FALSE(frag->gameObject()->GetComponent<engine::Collider2D>()->enabled())
        << "falls through everything";
    EXPECT_FALSE(fragNoBody->GetComponent<engine::Collider2D>()->enabled());
    EXPECT_LT(glm::length(bystander->velocity()), 1e-6f);
}

TEST_F(ExplosionForceTest, WithoutAShatteringItPushesNothingAndStillGoes) {
    auto rb = Body("near", {1, 0});
    auto go = engine::GameObject::Create("ExplosionForce");
    auto pusher = go->AddComponent<ExplosionForce>();
    // dec is not zero here, so if it were applied without a shattering, the body nearby would move
    // and the test would notice.
    pusher->doExplosion(static_cast<MyDestructon*>(nullptr), {0, 0, 0}, {1, 0});
    EXPECT_TRUE(ErrorMentions("ExplosionForce has no shattering"));
    Frames(3);
    EXPECT_FALSE(pusher->pushed());
    EXPECT_LT(glm::length(rb->velocity()), 1e-6f);
    // Even with nothing to push the object must not stay in the scene: its removal does not depend
    // on the push having happened.
    RunMs(1050);
    EXPECT_FALSE(pusher);
}

} // namespace
} // namespace springbombtest
