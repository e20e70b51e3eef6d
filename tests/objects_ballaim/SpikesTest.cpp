/*
 * Checks what spikes do to a ball that strikes them: the speed threshold, the delayed shattering,
 * the fail window and the fact that they work once. Balls are loaded far to the left of the
 * spikes, then Drop puts one just above them with a chosen downward speed. Progress is read from
 * the spikes' isDesting flag, the component added to the ball, the objects tagged as pieces and
 * the windows the application opened. Delays are counted in frames, 60 to the second.
 */
#include "tests/objects_ballaim/BallAimFixture.h"

#include "src/objects/Ball.h"
#include "src/objects/MyDestructon.h"
#include "src/objects/Spikes.h"

namespace ballaimtest {
namespace {

// Spikes at the origin (top face at y 0.25) and weightless balls just above them, sent down at
// `speed`: the contact begins at exactly that relative speed.
class Spikes_ : public BallAimFixture {
protected:
    engine::Ref<Ball> Drop(const std::string& name, float x, float speed) {
        auto ball = Piece<Ball>(name);
        // The centre starts at y 0.635, which leaves a gap of 0.05, so the contact comes from the
        // movement and not from an overlap at the start.
        ball->gameObject()->transform().setPosition({x, 0.25f + 0.335f + 0.05f, 0});
        ball->GetRigidbody()->setVelocity({0, -speed});
        return ball;
    }
};

TEST_F(Spikes_, ShatterOnlyAboveTheThresholdAndOnlyOnce) {
    auto cfg = MakeCfg({Rec(EOT_Spikes, "spikes", 0, 0), Rec(EOT_Ball, "slow", -20, 0, "rigGs:0"),
                        Rec(EOT_Ball, "fast", -22, 0, "rigGs:0"), Rec(EOT_Ball, "late", -24, 0, "rigGs:0")});
    ASSERT_TRUE(LoadAndWait(cfg));
    auto spikes = Obj<Spikes>("spikes");

    auto slow = Drop("slow", 0, 1.5f);
    // At 1.5 a second, ten frames would cover 0.25, well over the gap, so the ball has touched the
    // spikes by now.
    Frames(10);
    EXPECT_FALSE(spikes->isDesting) << "1.5 is not above the threshold";
    EXPECT_TRUE(slow);
    EXPECT_FALSE(slow->gameObject()->GetComponent<MyDestructon>());
    // Clears the spikes for the next ball; with its speed zeroed and no gravity, this one stays
    // where it is put.
    slow->gameObject()->transform().setPosition({-20, 0, 0});
    slow->GetRigidbody()->setVelocity({0, 0});
    Frames(2);

    auto fast = Drop("fast", 0, 1.6f);
    ASSERT_TRUE(FramesUntil([&] { return spikes->isDesting; }, 10));
    const int64_t hit = engine::Time::frameCount();
    ASSERT_TRUE(fast->gameObject()->GetComponent<MyDestructon>());
    EXPECT_TRUE(engine::GameObject::FindGameObjectsWithTag("destpiece").empty());

    // 100 ms later the ball turns static and flies apart; the fail window follows 1500 ms after the hit.
    FramesUntil([&] { return !engine::GameObject::FindGameObjectsWithTag("destpiece").empty(); }, 12);
    // 100 ms is 6 frames. The wait's own result is dropped, so the check below it tells a
    // shattering from a timeout.
    EXPECT_NEAR(static_cast<double>(engine::Time::frameCount() - hit), 6.0, 1.0);
    EXPECT_FALSE(engine::GameObject::FindGameObjectsWithTag("destpiece").empty()) << "the ball was shattered";
    Frames(1);
    EXPECT_FALSE(fast) << "the shattered ball is gone";
    EXPECT_TRUE(app->opened.empty());
    ASSERT_TRUE(FramesUntil([&] { return !app->opened.empty(); }, 100));
    EXPECT_EQ(app->opened[0].name, "UIFail");
    // 1500 ms is 90 frames, counted from the hit and not from the shattering.
    EXPECT_NEAR(static_cast<double>(app->opened[0].frame - hit), 90.0, 1.0);
    Frames(5);
    EXPECT_TRUE(SoundPlayed("fail"));

    // Spent spikes let a later ball go, however hard it strikes.
    auto late = Drop("late", 0, 4.0f);
    Frames(20);
    EXPECT_TRUE(late);
    EXPECT_FALSE(late->gameObject()->GetComponent<MyDestructon>());
    EXPECT_EQ(OpenedCount("UIFail"), 1);
}

TEST_F(Spikes_, ExpendableBallIsOnlyRemoved) {
    auto cfg =
        MakeCfg({Rec(EOT_Spikes, "spikes", 0, 0), Rec(EOT_Ball, "ball", -20, 0, "rigGs:0|ballfail:1")});
    ASSERT_TRUE(LoadAndWait(cfg));
    Drop("ball", 0, 3.0f);
    ASSERT_TRUE(FramesUntil([&] { return Obj<Spikes>("spikes")->isDesting; }, 10));
    // Runs past the 1500 ms after which an ordinary ball would have brought up the fail window.
    RunMs(1700);
    EXPECT_TRUE(app->opened.empty());
    EXPECT_FALSE(Piece<Ball>("ball"));
}

TEST_F(Spikes_, OnlyBallsSetThemOff) {
    auto cfg = MakeCfg({Rec(EOT_Spikes, "spikes", 0, 0), Rec(EOT_Bonus, "coin", 0, 3)});
    ASSERT_TRUE(LoadAndWait(cfg));
    auto coin = Obj<BaseObject>("coin");
    // With a body and a solid collider the coin can fall from y 3 and strike like a ball, which
    // leaves its kind as the reason why nothing happens.
    coin->gameObject()->AddComponent<engine::Rigidbody2D>();
    coin->gameObject()->GetComponent<engine::Collider2D>()->setIsTrigger(false);
    Frames(60);
    EXPECT_FALSE(Obj<Spikes>("spikes")->isDesting);
    EXPECT_TRUE(coin);
}

} // namespace
} // namespace ballaimtest
