/*
 * Plays coins through their life: touched by a ball, already taken in an earlier pass, or running
 * out on a countdown. Loaded coins are followed frame by frame, with the chapter's UsedCoins list
 * as the record of what was taken and DoSucess turning it into stars. Timed coins also own a ring
 * on the canvas, under the node found by CdHolder, and the tests check that coin and ring come and
 * go together. Timing checks look shortly before and shortly after the moment at which something
 * is due.
 */
#include "tests/objects_ballaim/BallAimFixture.h"

#include "engine/anim/Animation.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"
#include "src/objects/Ball.h"
#include "src/objects/Bonus.h"

namespace ballaimtest {
namespace {

using Bonus_ = BallAimFixture;

// Looked up by path on each call, so no pointer is kept across tests that rebuild or destroy the
// canvas.
engine::GameObject* CdHolder() {
    return engine::GameObject::FindByPath("Canvas/bounscds");
}

// Follows one coin from the touch to the end of its burst. c2 lies on the ball's way down to the
// aim, c1 at x -3 stays out of reach.
TEST_F(Bonus_, BallCollectsCoinThatSlidesInShrinksAndBursts) {
    auto cfg = MakeCfg({Rec(EOT_Bonus, "c1", -3, 0), Rec(EOT_Aim, "aim", 0, -2),
                        Rec(EOT_Bonus, "c2", 0.1f, 0.5f), Rec(EOT_Ball, "ball", 0, 2)});
    ASSERT_TRUE(LoadAndWait(cfg));
    auto c1 = Obj<Bonus>("c1");
    auto c2 = Obj<Bonus>("c2");
    EXPECT_EQ(c1->Id(), 1);
    EXPECT_EQ(c2->Id(), 2) << "coins are numbered in record order among the coins";
    // The base score of 1 and two coins worth 2 each make 5, the total against which the stars are
    // worked out.
    EXPECT_FLOAT_EQ(chapter->TotalScore(), 1 + 2 + 2);
    auto ball = Obj<Ball>("ball");

    ASSERT_TRUE(FramesUntil([&] { return c2->IsCollected(); }, 60));
    const int64_t touched = engine::Time::frameCount();
    EXPECT_EQ(c2->gameObject()->parent(), ball->gameObject()) << "the coin is pulled into the ball";
    ASSERT_EQ(chapter->UsedCoins().size(), 1u);
    EXPECT_EQ(chapter->UsedCoins()[0].id, 2);
    EXPECT_FLOAT_EQ(chapter->UsedCoins()[0].fScore, 2);
    auto anim = c2->gameObject()->GetComponent<engine::Animation>();
    ASSERT_TRUE(anim);
    EXPECT_TRUE(anim->IsPlaying("Move"));

    Frames(17); // 0.28 s of the 0.3 s slide
    const engine::Vec3 p = c2->gameObject()->transform().localPosition();
    // The coin is now a child of the ball, so local zero is the ball's centre even while the ball
    // keeps moving.
    EXPECT_LT(std::hypot(p.x, p.y), 0.02f) << "slid to the ball's centre";
    EXPECT_NEAR(c2->gameObject()->transform().localScale().x, 0.16f, 0.02f);
    // 300 ms after the touch the burst is asked for; the coin goes when it is in place.
    ASSERT_TRUE(FramesUntil([&] { return !c2; }, 20));
    // 300 ms are 18 frames; the coin may go later than that, since it waits for the burst to load,
    // but not earlier.
    EXPECT_GE(engine::Time::frameCount() - touched, 18);
    engine::GameObject* pfx = ball->gameObject()->Find("Bonus");
    ASSERT_TRUE(pfx) << "the burst is placed under the ball";
    EXPECT_TRUE(pfx->GetComponent<engine::ParticleSystem>());
    // The burst destroys itself during the waits below, so it is held by a reference that turns
    // false and not by the raw pointer.
    engine::Ref<engine::GameObject> burst = engine::RefTo(pfx);
    RunMs(950);
    EXPECT_TRUE(burst);
    RunMs(100);
    EXPECT_FALSE(burst) << "the burst is removed 1000 ms later";

    EXPECT_TRUE(c1) << "the other coin waits";
    EXPECT_EQ(chapter->UsedCoins().size(), 1u) << "a coin counts once";
    int stars = -1;
    auto ids = chapter->DoSucess(stars);
    EXPECT_EQ(ids, std::vector<int>{2});
    // The result is cut to a whole number: 3 / 5 × 3 is 1.8, which gives one star.
    EXPECT_EQ(stars, 1) << "(1 + 2) / 5 × 3";
    EXPECT_TRUE(errors.empty()) << AllErrors();
}

TEST_F(Bonus_, CoinsTakenInAnEarlierPassCountFromTheStartUnseen) {
    // Chapter 1 was passed with coins 1 and 3 taken (flags 0b101).
    ASSERT_TRUE(gameData->ParseChInfo("2:" + std::string(1, char(5)) + "|2"));
    gameData->SetSelChID(1);
    auto cfg = MakeCfg(
        {Rec(EOT_Bonus, "c1", 0, 0), Rec(EOT_Bonus, "c2", 1, 0), Rec(EOT_Bonus, "c3", 2, 0, "bscore:5")});
    // Plays twice, because the restart must again start with exactly the two earlier coins in the
    // list, neither lost nor added a second time.
    for (int play = 0; play < 2; ++play) {
        SCOPED_TRACE(play);
        if (play == 0) {
            ASSERT_TRUE(LoadAndWait(cfg));
        } else {
            chapter->Restart();
            // The condition polled below was also true for the play just left, so some time passes
            // before it is asked.
            RunMs(300);
            ASSERT_TRUE(FramesUntil([&] { return !chapter->IsLoading() && Obj<Bonus>("c3"); }, 300));
        }
        EXPECT_TRUE(Obj<Bonus>("c1")->IsUsed());
        EXPECT_FALSE(Obj<Bonus>("c1")->gameObject()->activeSelf());
        EXPECT_FALSE(Obj<Bonus>("c2")->IsUsed());
        EXPECT_TRUE(Obj<Bonus>("c2")->gameObject()->activeSelf());
        EXPECT_FALSE(Obj<Bonus>("c3")->gameObject()->activeSelf());
        ASSERT_EQ(chapter->UsedCoins().size(), 2u);
        EXPECT_EQ(chapter->UsedCoins()[0].id, 1);
        EXPECT_EQ(chapter->UsedCoins()[1].id, 3);
        EXPECT_FLOAT_EQ(chapter->UsedCoins()[1].fScore, 5);
        int stars = -1;
        chapter->DoSucess(stars);
        // 8 / 10 × 3 is 2.4, cut to two stars. The base and the two earlier coins count although
        // nothing was collected in this play.
        EXPECT_EQ(stars, 2) << "(1 + 2 + 5) / 10 × 3";
    }
}

TEST_F(Bonus_, TimedCoinsCountDownFromTheirOwnOrTheChaptersTime) {
    struct Case {
        float chapterCD;
        int shape;
        std::string params;
        float expect; // 0: no countdown
        const char* picture;
    } cases[] = {
        {10, 1, "", 10, "image/bonus1"},        {10, 0, "", 0, "image/bonus0"},
        {0, 1, "bounscd:4", 4, "image/bonus1"}, {0, 2, "", 0, "image/bonus1"},
        {6, 1, "bounscd:0", 6, "image/bonus1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("fCoinsCD " + std::to_string(c.chapterCD) + " shape " + std::to_string(c.shape) + " " +
                     c.params);
        chapter->CloseCh();
        Frames(1);
        auto cfg = MakeCfg({Rec(EOT_Bonus, "coin", 2, 3, c.params, c.shape)});
        cfg->fCoinsCD = c.chapterCD;
        ASSERT_TRUE(LoadAndWait(cfg));
        auto coin = Obj<Bonus>("coin");
        Frames(4);
        auto sr = coin->gameObject()->GetComponent<engine::SpriteRenderer>();
        EXPECT_EQ(sr->sprite()->texture()->key(), c.picture);
        EXPECT_FLOAT_EQ(coin->CountdownTime(), c.expect);
        if (c.expect == 0) {
            // Ten more frames give a ring that should not exist the time to appear.
            Frames(10);
            EXPECT_FALSE(coin->CdObj());
            EXPECT_EQ(CdHolder()->transform().childCount(), 0);
            continue;
        }
        ASSERT_TRUE(FramesUntil([&] { return coin->CdObj() != nullptr; }, 20)) << "the ring is shown";
        EXPECT_EQ(coin->CdObj()->parent(), CdHolder());
        auto ring = coin->CdObj()->Find("prog")->GetComponent<engine::Image>();
        ASSERT_TRUE(ring);
        RunMs(1000);
        // After one second a ring of 4 s stands at 1 - 1/4 = 0.75 and one of 10 s at 0.9; the
        // tolerance covers the frames between start and first sight.
        EXPECT_NEAR(ring->fillAmount(), 1.0f - 1.0f / c.expect, 0.03f) << "the ring drains";
    }
}

TEST_F(Bonus_, CountdownEndRemovesCoinAndRing) {
    auto cfg = MakeCfg({Rec(EOT_Bonus, "coin", 0, 0, "bounscd:2", 1)});
    ASSERT_TRUE(LoadAndWait(cfg));
    auto coin = Obj<Bonus>("coin");
    ASSERT_TRUE(FramesUntil([&] { return coin->CdObj() != nullptr; }, 10));
    engine::Ref<engine::GameObject> ring = engine::RefTo(coin->CdObj());
    // 1900 ms stay just under the 2 s of the countdown, and the next 200 ms carry it past the end.
    RunMs(1900);
    EXPECT_TRUE(coin);
    RunMs(200);
    EXPECT_FALSE(coin) << "the coin is gone when its time is up";
    EXPECT_FALSE(ring);
    EXPECT_EQ(chapter->UsedCoins().size(), 0u);
}

// The coin has one second and the ball falls from just 1.2 above, so it is collected before the
// time is up.
TEST_F(Bonus_, CollectedTimedCoinStopsItsCountdown) {
    auto cfg = MakeCfg({Rec(EOT_Bonus, "coin", 0, 0, "bounscd:1", 1), Rec(EOT_Ball, "ball", 0, 1.2f)});
    ASSERT_TRUE(LoadAndWait(cfg));
    auto coin = Obj<Bonus>("coin");
    ASSERT_TRUE(FramesUntil([&] { return coin->IsCollected(); }, 60));
    EXPECT_FALSE(coin->CdObj()) << "collecting removes the ring";
    // The coin lets go of its ring at once, but the destroyed object leaves its parent's child
    // list a little later.
    Frames(2);
    EXPECT_EQ(CdHolder()->transform().childCount(), 0);
    ASSERT_EQ(chapter->UsedCoins().size(), 1u);
}

TEST_F(Bonus_, RingFollowsCoinAndCamera) {
    auto cfg = MakeCfg({Rec(EOT_Bonus, "coin", 0, 0, "bounscd:30", 1)});
    ASSERT_TRUE(LoadAndWait(cfg));
    auto coin = Obj<Bonus>("coin");
    ASSERT_TRUE(FramesUntil([&] { return coin->CdObj() != nullptr; }, 10));
    auto* rect = static_cast<engine::RectTransform*>(&coin->CdObj()->transform());
    // The coin at the view's centre: half the canvas across, half of its height up, plus 60.
    EXPECT_NEAR(rect->anchoredPosition().x, 540, 0.5);
    EXPECT_NEAR(rect->anchoredPosition().y, 960 + 60, 0.5);

    // Moving the camera one unit to the right shifts the coin left on the canvas, from 540 to 540
    // - 100 = 440. UpdateCdPos is called directly so that no frame has to pass.
    camera->gameObject()->transform().setPosition({1, 0, -10});
    coin->UpdateCdPos();
    EXPECT_NEAR(rect->anchoredPosition().x, 440, 0.5) << "one unit is 100 canvas units";

    // Carried by a motion link: the ring is placed where the coin now is.
    coin->onLinkMove({0, 2, 0});
    // Two units up are 200 canvas units: 960 + 200 + 60 = 1220.
    EXPECT_NEAR(rect->anchoredPosition().y, 960 + 200 + 60, 0.5);
}

TEST_F(Bonus_, WithoutTheCanvasTheCoinStillRunsOut) {
    // The canvas goes before the chapter loads, so the ring's holder cannot be found. That is
    // reported as an error, but the countdown must not depend on the ring.
    engine::Destroy(canvas.Get());
    Frames(1);
    auto cfg = MakeCfg({Rec(EOT_Bonus, "coin", 0, 0, "bounscd:1", 1)});
    ASSERT_TRUE(LoadAndWait(cfg));
    auto coin = Obj<Bonus>("coin");
    EXPECT_TRUE(ErrorMentions("Canvas/bounscds"));
    EXPECT_FALSE(coin->CdObj());
    RunMs(1100);
    EXPECT_FALSE(coin);
}

TEST_F(Bonus_, SavingKeepsOnlyPositiveTimesAndScores) {
    auto cfg = MakeCfg({Rec(EOT_Bonus, "c", 0, 0, "bounscd:4|bscore:3", 1), Rec(EOT_Bonus, "d", 1, 0)});
    // With the chapter's coin score at 0, coin d has no score of its own to save and must use the
    // value handed to GetScore.
    cfg->fCoinsScore = 0;
    ASSERT_TRUE(LoadAndWait(cfg));
    auto c = ParamMap::Parse(Obj<Bonus>("c")->GetData()->szParams);
    auto d = ParamMap::Parse(Obj<Bonus>("d")->GetData()->szParams);
    EXPECT_EQ(*c.Find("bounscd"), "4");
    EXPECT_EQ(*c.Find("bscore"), "3");
    EXPECT_FALSE(d.Has("bounscd"));
    EXPECT_FALSE(d.Has("bscore"));
    EXPECT_FLOAT_EQ(Obj<Bonus>("d")->GetScore(1), 1) << "a coin worth 0 counts the chapter's base score";
}

} // namespace
} // namespace ballaimtest
