/*
 * Checks hint pictures from their pulse through the fade that HideHelps starts to the saved
 * setting that keeps them hidden on later plays. The setting is stored per chapter under a key
 * made from its number, so the tests load chapters 7 and 8 to keep them apart.
 */
#include "tests/objects_ballaim/BallAimFixture.h"

#include "engine/anim/Animation.h"
#include "engine/render/SpriteRenderer.h"
#include "src/objects/Helper.h"

namespace ballaimtest {
namespace {

using Helper_ = BallAimFixture;

TEST_F(Helper_, HintsPulseThenFadeOnceWhenSetOffAndStayHidden) {
    auto cfg = MakeCfg(
        {Rec(EOT_Helper, "tap", 0, 0, "helpImg:tap"), Rec(EOT_Helper, "arrow", 2, 0, "helpImg:arrow")}, 7);
    ASSERT_TRUE(LoadAndWait(cfg));
    Frames(3);
    auto tap = Obj<Helper>("tap");
    auto arrow = Obj<Helper>("arrow");
    auto sr = tap->gameObject()->GetComponent<engine::SpriteRenderer>();
    ASSERT_TRUE(sr && sr->sprite());
    EXPECT_EQ(sr->sprite()->texture()->key(), "image/helpimg/tap");
    auto anim = tap->gameObject()->GetComponent<engine::Animation>();
    ASSERT_TRUE(anim);
    EXPECT_TRUE(anim->IsPlaying("scale"));
    // Stops near the middle of the pulse, where the scale is at 0.8; the comparison with 0.5 needs
    // a margin because time moves in whole frames.
    FramesUntil([&] { return std::abs(anim->time() - 0.5f) < 0.01f; }, 60);
    EXPECT_NEAR(tap->gameObject()->transform().localScale().x, 0.8f, 0.01f) << "half-way through the pulse";

    chapter->HideHelps();
    EXPECT_EQ(engine::Prefs::GetInt("help_7", 0), 1);
    EXPECT_FLOAT_EQ(sr->color.a, 1.0f);
    RunMs(250);
    // The alpha goes from 1 down to 0.1 in 500 ms, so after 250 ms it is 1 - 0.45 = 0.55.
    EXPECT_NEAR(sr->color.a, 1.0f - 0.9f * 0.5f, 0.04f) << "half-way through the fade";
    EXPECT_TRUE(tap->gameObject()->activeSelf());
    chapter->HideHelps(); // a second set-off changes nothing
    // 250 + 300 ms pass the end of the first fade. Had the second call started a new one, the
    // hints would still be visible here.
    RunMs(300);
    EXPECT_FALSE(tap->gameObject()->activeSelf());
    EXPECT_FALSE(arrow->gameObject()->activeSelf());
    EXPECT_NEAR(sr->color.a, 0.1f, 1e-4);
    EXPECT_EQ(libCommon::MyTween::RunningCount(), 0u) << "each hint faded once";

    // Every later play of the chapter starts without its hints.
    chapter->Restart();
    RunMs(300);
    ASSERT_TRUE(FramesUntil([&] { return !chapter->IsLoading() && Obj<Helper>("tap"); }, 300));
    // The restart replaced the pieces, so the hint has to be fetched again.
    tap = Obj<Helper>("tap");
    EXPECT_TRUE(tap->IsHide());
    EXPECT_FALSE(tap->gameObject()->activeSelf()) << "hidden at once, not faded";
    EXPECT_EQ(libCommon::MyTween::RunningCount(), 0u);

    // Another chapter keeps its own.
    chapter->CloseCh();
    Frames(1);
    ASSERT_TRUE(LoadAndWait(MakeCfg({Rec(EOT_Helper, "tap", 0, 0, "helpImg:tap")}, 8)));
    EXPECT_TRUE(Obj<Helper>("tap")->gameObject()->activeSelf());
}

// A hint without a picture must leave the key out of its saved string altogether.
TEST_F(Helper_, SavedHintNamesItsPicture) {
    ASSERT_TRUE(
        LoadAndWait(MakeCfg({Rec(EOT_Helper, "h", 0, 0, "helpImg:dbtap"), Rec(EOT_Helper, "none", 1, 0)})));
    Frames(3);
    auto h = ParamMap::Parse(Obj<Helper>("h")->GetData()->szParams);
    ASSERT_TRUE(h.Has("helpImg"));
    EXPECT_EQ(*h.Find("helpImg"), "dbtap");
    EXPECT_FALSE(ParamMap::Parse(Obj<Helper>("none")->GetData()->szParams).Has("helpImg"));
}

} // namespace
} // namespace ballaimtest
