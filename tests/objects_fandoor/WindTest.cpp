/*
 * Checks the wind object, record kind 16: the picture it shows, what it saves, its pulsing
 * animation and its lack of any effect on bodies. Each test loads records into its own World and
 * reads the objects back by name. The pulse test samples the scale frame by frame, since the
 * animation drives the transform directly.
 */
#include <algorithm>

#include "engine/anim/Animation.h"
#include "src/objects/Wind.h"
#include "tests/objects_fandoor/FandoorWorld.h"

namespace fandoor {
namespace {

TEST(Wind, ShowsItsHintPictureOrTheTemplatesGusts) {
    World w;
    ASSERT_TRUE(w.Load({Rec(16, "arrow", 0, 0, "helpImg:arrow"), Rec(16, "gusts", 0, 4)}));
    EXPECT_EQ(PictureOf(w.Go("arrow")), "image/helpimg/arrow");
    auto sr = w.Go("arrow")->GetComponent<engine::SpriteRenderer>();
    EXPECT_EQ(sr->sprite()->texture()->width(), 160);
    EXPECT_EQ(sr->sprite()->texture()->height(), 80);
    EXPECT_EQ(PictureOf(w.Go("gusts")), "image/helpimg/wind")
        << "without helpImg the template's picture stays";

    auto arrow = w.Obj<Wind>("arrow")->GetData();
    ASSERT_TRUE(arrow);
    // rfind with position 0 is a starts-with test, so further keys may follow in the saved string.
    EXPECT_EQ(arrow->szParams.rfind("helpImg:arrow", 0), 0u) << arrow->szParams;
    auto gusts = w.Obj<Wind>("gusts")->GetData();
    // The record had no helpImg, yet saving writes the template's picture name out.
    EXPECT_EQ(gusts->szParams.rfind("helpImg:wind", 0), 0u) << gusts->szParams;
    EXPECT_TRUE(w.errors.empty()) << w.ErrorsText();
}

TEST(Wind, PulsesOnceASecondWhateverItsScaleAndPushesNothing) {
    World w;
    ChapterData rec = Rec(16, "wind", 0, 0, "helpImg:wind");
    // An uneven scale on purpose: the clip must replace it on both axes, or x and y would differ
    // below.
    rec.fXScale = 2;
    rec.fYScale = 3;
    ASSERT_TRUE(w.Load({rec, Probe("probe", 0.5f, 0)}, 0));
    engine::Transform& t = w.Go("wind")->transform();
    auto anim = w.Go("wind")->GetComponent<engine::Animation>();
    ASSERT_TRUE(anim);
    w.Frame(); // the creation hook has run
    ASSERT_TRUE(anim->IsPlaying(Wind::kClipName));
    // Two seconds: the scale swings between 1 and 0.8, the smallest values a second apart,
    // x and y alike.
    float lo = 10, hi = 0;
    // Frames at which the scale reached a low point.
    std::vector<int> lows;
    float prev2 = 0, prev1 = t.localScale().x;
    for (int f = 1; f <= 120; ++f) {
        w.Frame();
        const float s = t.localScale().x;
        EXPECT_FLOAT_EQ(t.localScale().y, s);
        lo = std::min(lo, s);
        hi = std::max(hi, s);
        // The middle one of three samples is a low point if it is below the one before and not
        // above the one after. The uneven comparison counts a flat bottom once: 0.81, 0.80, 0.80,
        // 0.81 yields just the first 0.80. From frame 2 on, prev2 holds a real sample.
        if (f >= 2 && prev1 < prev2 && prev1 <= s) lows.push_back(f - 1);
        prev2 = prev1;
        prev1 = s;
    }
    EXPECT_NEAR(lo, 0.8f, 2e-3);
    EXPECT_NEAR(hi, 1.0f, 2e-3) << "the record's scale 2 × 3 is not kept";
    ASSERT_EQ(lows.size(), 2u);
    // 120 frames are two seconds, so lows a second apart are 60 frames apart, give or take one for
    // sampling.
    EXPECT_NEAR(lows[1] - lows[0], 60, 1);

    EXPECT_FALSE(w.Go("wind")->GetComponent<engine::Collider2D>())
        << "no collider to stop balls or catch taps";
    // The probe sat half a unit from the wind's centre for the whole two seconds and must not have
    // gained any speed.
    EXPECT_EQ(w.Obj<engine::Rigidbody2D>("probe")->velocity(), engine::Vec2(0, 0));
    EXPECT_TRUE(w.errors.empty()) << w.ErrorsText();
}

TEST(Wind, AMissingHintPictureIsReported) {
    World w;
    // Loading still succeeds with a picture that cannot be found; the problem shows up in the
    // error list instead.
    ASSERT_TRUE(w.Load({Rec(16, "wind", 0, 0, "helpImg:nosuch")}));
    EXPECT_TRUE(w.ErrorMentions("helpimg/nosuch")) << w.ErrorsText();
    EXPECT_EQ(PictureOf(w.Go("wind")), "image/helpimg/wind") << "the template's picture stays";
}

} // namespace
} // namespace fandoor
