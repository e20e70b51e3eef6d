/*
 * Pins down how an Animer swings a level object's opacity and its x and y scale, as set by the
 * anima_ keys. A swing goes from the resting value to the turning value in the first half of the
 * interval and back in the second; a pair such as 0.8,1 names the turning value first. Loops start
 * with the load, touch animations with a tap. The tests load records through MotionFixture, step
 * frames and read the colour, the scale or the track list, and one drives UpdateAnima directly
 * with a track of its own.
 */
#include "engine/physics/Physics2D.h"
#include "engine/render/SpriteRenderer.h"
#include "tests/objects_motion/MotionFixture.h"

namespace motiontest {
namespace {

// The expected values assume this step, so it has to match the runtime's virtual clock.
constexpr float kFrame = 1.0f / 60.0f;

class AnimerTest : public MotionFixture {
protected:
    engine::Ref<engine::SpriteRenderer> Sprite(const std::string& name) {
        return Tr(name).gameObject()->GetComponent<engine::SpriteRenderer>();
    }
    // Gives 0 for a missing Animer, a missing list and an empty list alike.
    size_t Tracks(const std::string& name) {
        Animer* a = MotionOf<Animer>(name);
        return a && a->animaList ? a->animaList->size() : 0;
    }
};

TEST_F(AnimerTest, ALoopWithDefaultsFadesThePictureOverTwentySecondsAndLeavesTheScale) {
    ASSERT_TRUE(Load({Rec(EOT_Stone, "s", 0, 0, "anima_tp:1")}));
    Animer* a = MotionOf<Animer>("s");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->animaType(), Animer::EAT_Loop);
    EXPECT_FLOAT_EQ(a->interval(), 20);
    EXPECT_EQ(Tracks("s"), 1u);
    for (int k = 1; k <= 90; ++k) {
        Frame();
        const engine::Color c = Sprite("s")->color;
        // The turning opacity defaults to 0 and half the interval is 10 s, so each frame takes off
        // 1/600: after 90 frames 0.85 is left.
        ASSERT_NEAR(c.a, 1 - k * kFrame / 10, 1e-4) << "frame " << k;
        // The fade must write alpha alone; these are the colours of the Stone template.
        ASSERT_EQ(c.r, 0.5f);
        ASSERT_EQ(c.g, 0.25f);
        ASSERT_EQ(c.b, 1.0f);
    }
    EXPECT_EQ(Tr("s").localScale(), engine::Vec3(1, 1, 1));
}

TEST_F(AnimerTest, AWidthSwingShrinksAndGrowsBackEachInterval) {
    ASSERT_TRUE(Load({Rec(EOT_Stone, "s", 0, 0, "anima_tp:1|anima_alpha:1|anima_xs:0.8,1|anima_len:2")}));
    // Starts with the scale before any frame, so that xs[k] is the width after k frames.
    std::vector<float> xs{1};
    for (int k = 0; k < 200; ++k) {
        Frame();
        xs.push_back(Tr("s").localScale().x);
        ASSERT_EQ(Tr("s").localScale().y, 1);
        ASSERT_EQ(Sprite("s")->color.a, 1) << "no fade at alpha 1";
    }
    // The interval of 2 s is 120 frames. Frame 30 is halfway down, 1 - 0.2 / 2 = 0.9, frame 60 is
    // the turning point and frame 120 is back at rest.
    EXPECT_NEAR(xs[30], 0.9f, 1e-3);
    EXPECT_NEAR(xs[60], 0.8f, 1e-3);
    EXPECT_NEAR(xs[90], 0.9f, 5e-3);
    EXPECT_NEAR(xs[120], 1.0f, 5e-3);
    EXPECT_NEAR(xs[180], 0.8f, 1e-2) << "and again";
    EXPECT_GE(*std::min_element(xs.begin(), xs.end()), 0.8f - 1e-5);
    EXPECT_LE(*std::max_element(xs.begin(), xs.end()), 1.0f + 1e-5);
}

// Compare 1.2,1, which gets no track, with 3,2, which does: a turning value above the resting one
// does not by itself rule a track out.
TEST_F(AnimerTest, OnlySwingsThatLeaveTheirRestingValueGetATrack) {
    struct Case {
        int kind;
        const char* params;
        // The size animaList should have right after the load, before any tap.
        size_t tracks;
    };
    const std::vector<Case> cases = {
        {EOT_Stone, "anima_tp:1", 1},                              // fade only
        {EOT_Land, "anima_tp:1", 0},                               // no picture to fade
        {EOT_Land, "anima_tp:1|anima_xs:0.8,1", 1},                // the scale still runs
        {EOT_Stone, "anima_tp:1|anima_alpha:1|anima_xs:1.2,1", 0}, // turning above, resting 1
        {EOT_Stone, "anima_tp:1|anima_alpha:1.5|anima_ys:1,1", 0},
        {EOT_Stone, "anima_tp:1|anima_alpha:0.5|anima_xs:0.8,1|anima_ys:0.5,2", 3},
        {EOT_Stone, "anima_tp:1|anima_alpha:1|anima_ys:3,2", 1}, // resting above 1
        {EOT_Stone, "anima_tp:2", 0},                            // waits for a tap
    };
    std::vector<ChapterData> recs;
    // Objects are named by their index in cases. The checks on o3, o5 and o6 below rely on it, so
    // a new case belongs at the end.
    for (size_t i = 0; i < cases.size(); ++i)
        recs.push_back(Rec(cases[i].kind, "o" + std::to_string(i), 0, 0, cases[i].params));
    ASSERT_TRUE(Load(recs));
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(Tracks("o" + std::to_string(i)), cases[i].tracks) << cases[i].params;
    Frames(30);
    EXPECT_EQ(Tr("o3").localScale().x, 1) << "a swing without a track leaves the scale";
    // After 0.5 s of the default 10 s half, y has gone 1/20 of the way from 2 to 0.5, which is
    // 1.925. For o6 it has risen from 2 towards 3, to 2.05.
    EXPECT_NEAR(Tr("o5").localScale().y, 2 - 1.5f * 0.5f / 10, 1e-3);
    EXPECT_NEAR(Tr("o6").localScale().y, 2 + 0.5f / 10, 1e-3);
}

TEST_F(AnimerTest, ATouchAnimationWaitsForATapAndEachTapAddsAPlay) {
    ASSERT_TRUE(Load({Rec(EOT_Stone, "s", 0, 0, "anima_tp:2|anima_alpha:1|anima_xs:0.5,1|anima_len:1")}));
    Frames(30);
    EXPECT_EQ(Tr("s").localScale().x, 1);
    EXPECT_EQ(Tracks("s"), 0u);

    Obj("s")->onTouch(); // the level object base forwards taps to its Animer
    EXPECT_EQ(Tracks("s"), 1u);
    std::vector<float> xs;
    for (int k = 0; k < 150; ++k) {
        Frame();
        xs.push_back(Tr("s").localScale().x);
    }
    // Here xs[k] is the width after k + 1 frames, as nothing was stored beforehand. With a 1 s
    // interval the turning point falls at frame 30 and the end at frame 60.
    EXPECT_NEAR(xs[29], 0.5f, 1e-3);
    EXPECT_NEAR(xs[59], 1.0f, 1e-2);
    // It repeats, holding for a frame between swings.
    int held = 0;
    // The window surrounds the end of the first swing at frame 60; two equal neighbours show the
    // held frame.
    for (size_t k = 55; k < 70; ++k)
        if (xs[k] == xs[k - 1]) ++held;
    EXPECT_GE(held, 1);
    EXPECT_LT(*std::min_element(xs.begin() + 70, xs.end()), 0.6f);

    // A second tap half-way through a swing: a second set beside the first; the later one sets
    // the shared property.
    Frames(15);
    Animer* a = MotionOf<Animer>("s");
    // Copied by value, to compare with the old track's time after the next frame.
    const float firstTime = (*a->animaList)[0].ftime;
    Animer::onTouch(*Obj("s"));
    ASSERT_EQ(Tracks("s"), 2u);
    Frame();
    // One frame into a 0.5 s half swing of depth 0.5 gives 1 - 1/60, about 0.983, whatever the
    // older track wrote.
    EXPECT_NEAR(Tr("s").localScale().x, 1 - 0.5f * kFrame / 0.5f, 1e-3) << "the new track starts its swing";
    EXPECT_NE((*a->animaList)[0].ftime, firstTime) << "the old one runs on";
}

TEST_F(AnimerTest, ATrackAdvancesByTheTimeAtItsStartAndClampsLongFrames) {
    ASSERT_TRUE(Load({Rec(EOT_Land, "loop", 0, 0, "anima_tp:1|anima_len:1"),
                      Rec(EOT_Land, "touch", 0, 0, "anima_tp:2|anima_len:1")}));
    for (const char* name : {"loop", "touch"}) {
        Animer* a = MotionOf<Animer>(name);
        ASSERT_TRUE(a);
        std::vector<float> got;
        // A track of length 1 with turning value 0.2, resting value 1 and time 0, whose setter
        // records the values it is given.
        Animer::SAniInfo info{1, 0.2f, 1, 0, [&](float v) { got.push_back(v); }};
        // The returned time is the full 0.8, but the value stops at 0.2. Without the clamp it
        // would overshoot to 1 - 0.8 * 0.8 / 0.5 = -0.28.
        EXPECT_FLOAT_EQ(a->UpdateAnima(0.8f, info), 0.8f);
        EXPECT_FLOAT_EQ(got.back(), 0.2f) << name << ": a frame longer than half stops at the turning value";
        info.ftime = 0.8f;
        EXPECT_FLOAT_EQ(a->UpdateAnima(0.1f, info), 0.9f);
        // The track began the call at 0.8, in the second half, so it climbs: (0.3 + 0.1) / 0.5 =
        // 0.8 of the way from 0.2 to 1, which is 0.84.
        EXPECT_NEAR(got.back(), 0.2f + 0.8f * 0.8f, 1e-5) << name;
        info.ftime = 1.0f;
        // Cleared so that a touch play can be shown not to call the setter in its held frame.
        got.clear();
        if (a->animaType() == Animer::EAT_Loop) {
            EXPECT_FLOAT_EQ(a->UpdateAnima(0.25f, info), 0.25f) << "a loop starts over";
            // The new swing uses this frame's time at once: 0.25 s is half of the way down, which
            // gives 0.6.
            EXPECT_NEAR(got.back(), 1 - 0.8f * 0.5f, 1e-5);
        } else {
            EXPECT_EQ(a->UpdateAnima(0.25f, info), 0) << "a touch play holds a frame, then starts over";
            EXPECT_TRUE(got.empty());
        }
    }
}

TEST_F(AnimerTest, ResetPutsOpacityAndScalesBackWithoutTouchingTheTracks) {
    ASSERT_TRUE(Load({Rec(EOT_Stone, "s", 0, 0, "anima_tp:1|anima_alpha:0.5|anima_xs:1.2,0.9|anima_len:1")}));
    Frames(20);
    Tr("s").setLocalScale({3, 3, 1});
    Animer* a = MotionOf<Animer>("s");
    const size_t tracks = Tracks("s");
    a->Reset();
    EXPECT_EQ(Sprite("s")->color.a, 1);
    EXPECT_EQ(Sprite("s")->color.r, 0.5f);
    // x goes to 1, not to the 0.9 that anima_xs names as its resting value. y has no anima_ys and
    // keeps the 3 set above.
    EXPECT_EQ(Tr("s").localScale(), engine::Vec3(1, 3, 1));
    EXPECT_EQ(Tracks("s"), tracks);
}

// The keys are given out of order and come back in a fixed one, with the unset opacity written as
// its default 0. Type 0 saves just its type and leaves the object without an Animer.
TEST_F(AnimerTest, SavesItsSettingsInOrder) {
    ASSERT_TRUE(Load({Rec(EOT_Stone, "s", 0, 0, "anima_ys:0.5,1|anima_tp:2|anima_len:2.5|anima_xs:0.8,1"),
                      Rec(EOT_Stone, "plain", 0, 0, "anima_tp:0")}));
    EXPECT_EQ(From(Saved("s"), "anima_tp"),
              "anima_tp:2|anima_len:2.5|anima_alpha:0|anima_xs:0.8,1|anima_ys:0.5,1");
    EXPECT_EQ(From(Saved("plain"), "anima_tp"), "anima_tp:0");
    EXPECT_EQ(MotionOf<Animer>("plain"), nullptr);
}

TEST_F(AnimerTest, BadTypesAndLengthsAreReportedAndNeverPlay) {
    ASSERT_TRUE(Load({Rec(EOT_Stone, "len0", 0, 0, "anima_tp:1|anima_len:0|anima_xs:0.5,1"),
                      Rec(EOT_Stone, "type7", 0, 0, "anima_tp:7|anima_xs:0.5,1")}));
    EXPECT_TRUE(ErrorMentions("'len0'", "anima_len 0"));
    EXPECT_TRUE(ErrorMentions("'type7'", "anima_tp 7"));
    // Taps are tried as well, since neither the load nor a touch may start a faulty animation.
    Obj("type7")->onTouch();
    Obj("len0")->onTouch();
    Frames(30);
    for (const char* name : {"len0", "type7"}) {
        EXPECT_EQ(Tr(name).localScale(), engine::Vec3(1, 1, 1)) << name;
        EXPECT_EQ(Sprite(name)->color.a, 1) << name;
    }
}

TEST_F(AnimerTest, TheColliderFollowsTheAnimatedScale) {
    // A 1 x 1 box whose width swings down to 0.2: a point 0.3 from its centre is inside it at
    // first and outside once the box has narrowed.
    ASSERT_TRUE(Load({Rec(EOT_Land, "box", 0, 0, "anima_tp:1|anima_xs:0.2,1|anima_len:2")}));
    // A frame, 1/60 s, is shorter than the 0.02 s physics step, so one frame may pass without a
    // step; two frames cover at least one.
    Frame();
    Frame();
    EXPECT_TRUE(engine::Physics2D::OverlapPoint({0.3f, 0}));
    // With the two frames above this makes 60, half of the 2 s interval, where the width is 0.2.
    Frames(58);
    EXPECT_NEAR(Tr("box").localScale().x, 0.2f, 1e-3);
    // Two more frames let physics take up the new width. The box has grown back to just 0.227 by
    // then, so its edge at about 0.11 lies between the two points tested.
    Frame();
    Frame();
    EXPECT_FALSE(engine::Physics2D::OverlapPoint({0.3f, 0}));
    EXPECT_TRUE(engine::Physics2D::OverlapPoint({0.05f, 0}));
}

} // namespace
} // namespace motiontest
