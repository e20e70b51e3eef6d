/*
 * Checks what a tap does to a wooden plank and how its shape number picks collider and picture.
 * Most tests load records into a GlassWorld, tap by calling onTouch or through scripted input,
 * then step frames and read the scale, the chapter's list, the sounds or a ball's position. One
 * tap test does without a world to show that a missing sound manager is reported and does not stop
 * the tap.
 */
#include "tests/objects_glass/GlassWorld.h"

#include <algorithm>
#include <fstream>

#include "engine/audio/AudioSource.h"
#include "engine/core/Transform.h"
#include "engine/render/SpriteRenderer.h"

namespace glasstest {
namespace {

using engine::Vec3;

// The shrink multiplies the plank's own x and y scale by a factor that runs from 1 to 0.01, so
// unequal scales keep their proportion; z is left alone.
TEST(WoodTap, ClicksShrinksOverFourTenthsAndIsDropped) {
    GlassWorld w;
    auto rec = Rec(EOT_Wood, "plank", 0, 0);
    rec.fXScale = 2;
    rec.fYScale = 0.5f;
    ASSERT_TRUE(w.Load({rec, Rec(EOT_Wood, "other", 3, 0)}));
    auto wood = w.Obj<Wood>("plank");
    ASSERT_TRUE(wood);
    wood->onTouch();
    EXPECT_TRUE(wood->IsTouched());
    // 12 frames = 0.2 s: halfway from 1 to 0.01.
    w.Frames(12);
    const Vec3 s = wood->transform()->localScale();
    // Halfway the factor is 1 - 0.99 * 0.5 = 0.505, which makes x 1.01 and y 0.2525.
    const float v = 1 - 0.99f * 0.2f / 0.4f;
    EXPECT_NEAR(s.x, 2 * v, 0.02f);
    EXPECT_NEAR(s.y, 0.5f * v, 0.01f);
    EXPECT_FLOAT_EQ(s.z, 1);
    w.Frames(12); // the tween reaches 0.01 at 0.4 s; the chapter drops it
    // A Ref tests false once its object has been destroyed.
    ASSERT_FALSE(wood);
    ASSERT_EQ(w.chapter->GetAllObj().size(), 1u) << "removed from the chapter's list";
    EXPECT_EQ(w.chapter->GetAllObj()[0]->gameObject()->name(), "other");
    // The message is evaluated only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(w.errors.empty()) << w.errors.front();
}

// With no application running there is no sound manager: the tap goes on without the click.
TEST(WoodTap, WithoutASoundManagerTheTapStillCounts) {
    std::vector<std::string> errors;
    auto previous = engine::Log::SetSink([&](engine::LogLevel level, const std::string& msg) {
        if (level == engine::LogLevel::Error) errors.push_back(msg);
    });
    // A precondition: a world left alive by another test would supply an application and defeat
    // this one.
    ASSERT_FALSE(engine::Application::HasCurrent());
    auto go = engine::GameObject::CreateDetached("plank");
    auto wood = go->AddComponent<Wood>();
    ASSERT_TRUE(wood);
    wood->onTouch();
    // Restored ahead of the checks, because the sink refers to the local errors and a failed
    // ASSERT leaves the function at once.
    engine::Log::SetSink(previous);
    EXPECT_TRUE(wood->IsTouched());
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find("SoundManager"), std::string::npos) << errors.front();
}

// Through the chapter's touch component: press and release on the plank, twice, 10 frames apart.
TEST(WoodTap, TappingTwiceShrinksOnceAndClicksOnce) {
    const fs::path script = fs::temp_directory_path() / ("bp_glass_taps_" + std::to_string(::getpid()));
    // Each line gives a frame, the action and a world point that lies on the plank. The temporary
    // stream closes at the end of the statement, so the file is complete before the runtime
    // starts.
    std::ofstream(script) << "30 tapworld 0.3 0.1\n40 tapworld 0.3 0.1\n";
    engine::RuntimeOptions options;
    options.inputScript = script.string();
    GlassWorld w(options);
    ASSERT_TRUE(w.Load({Rec(EOT_Wood, "plank", 0, 0)}));
    auto wood = w.Obj<Wood>("plank");
    auto* effects = SoundManager::Instance()->effectsSource();
    ASSERT_TRUE(effects);
    while (engine::Time::frameCount() < 30)
        w.Frames(1);
    EXPECT_FALSE(wood->IsTouched());
    int maxSounding = 0, tweens = 0;
    // Sampled frame by frame: the click lasts 0.09 s, under six frames, and would be missed by a
    // single look at the end.
    for (int i = 0; i < 8; ++i) {
        w.Frames(1);
        maxSounding = std::max(maxSounding, effects->oneShotCount());
        tweens = std::max(tweens, int(libCommon::MyTween::RunningCount()));
    }
    EXPECT_TRUE(wood->IsTouched()) << "the first tap";
    EXPECT_EQ(maxSounding, 1) << "the click";
    w.Frames(4); // the click (0.09 s) is over; the second tap comes at frame 40
    EXPECT_EQ(effects->oneShotCount(), 0);
    for (int i = 0; i < 8; ++i) {
        w.Frames(1);
        EXPECT_EQ(effects->oneShotCount(), 0) << "no second click";
        tweens = std::max(tweens, int(libCommon::MyTween::RunningCount()));
    }
    // A second shrink would have run beside the first and raised the maximum to 2.
    EXPECT_EQ(tweens, 1) << "one shrink";
    // That makes 30 frames since frame 30, more than the 24 the shrink needs.
    w.Frames(10);
    EXPECT_FALSE(wood);
    fs::remove(script);
}

// The plain plank is tapped first to show that the fade depends on bHelpObj and not on the tap
// alone.
TEST(WoodTap, AHintPlankFadesTheHints) {
    GlassWorld w;
    auto hint = Rec(EOT_Wood, "hint", 0, 0);
    hint.bHelpObj = true;
    ASSERT_TRUE(w.Load({Rec(EOT_Helper, "help", 0, 5), hint, Rec(EOT_Wood, "plain", 3, 0)}));
    auto helper = w.Obj<Helper>("help");
    w.Obj<Wood>("plain")->onTouch();
    EXPECT_TRUE(helper->hides.empty());
    w.Obj<Wood>("hint")->onTouch();
    w.Obj<Wood>("hint")->onTouch();
    EXPECT_EQ(helper->hides, std::vector<bool>{true}) << "a second tap does nothing at all";
}

TEST(WoodTap, ABallOnThePlankFallsAsItShrinks) {
    GlassWorld w;
    ASSERT_TRUE(w.Load({Rec(EOT_Wood, "plank", 0, 0)}));
    // Starts 0.05 above its resting height, which is half the plank, 0.2, plus the radius, 0.2.
    // Gravity has to be asked for, as AddBall defaults to none.
    auto ball = w.AddBall({0, 0.45f}, {0, 0}, 1, 0.2f, 1.0f);
    w.Frames(30);
    EXPECT_NEAR(ball->transform().position().y, 0.4f, 0.02f) << "resting on the 0.4-high plank";
    w.Obj<Wood>("plank")->onTouch();
    // The plank is gone after 24 of these frames, which leaves the ball at least 0.6 s of free
    // fall.
    w.Frames(60);
    EXPECT_LT(ball->transform().position().y, -1.0f);
}

// Numbers outside 1 to 4, negative ones included, fall back to entry 1, the same as shape 0.
TEST(WoodShape, ColliderEntriesByShape) {
    const std::pair<int, int> cases[] = {{0, 1}, {1, 4}, {2, 2},  {3, 3}, {4, 5},
                                         {5, 1}, {6, 1}, {-1, 1}, {9, 1}};
    for (auto [shape, entry] : cases)
        EXPECT_EQ(Wood::ColliderEntry(shape), entry) << "shape " << shape;
}

TEST(WoodShape, ShapeChangeAndSavingKeepOnlyTheBaseKeys) {
    GlassWorld w;
    ASSERT_TRUE(w.Load({Rec(EOT_Wood, "plank", 0, 0, "", 3)}));
    auto wood = w.Obj<Wood>("plank");
    auto sr = wood->gameObject()->GetComponent<engine::SpriteRenderer>();
    ASSERT_TRUE(sr->sprite());
    EXPECT_EQ(sr->sprite()->texture()->width(), 300) << "wood3";
    wood->Shape = EOS_1;
    // Applies the new Shape to the piece; the frames that follow give the picture time to arrive.
    wood->onAttrChange();
    w.Frames(2);
    EXPECT_EQ(sr->sprite()->texture()->width(), 120) << "wood1";
    auto data = wood->GetData();
    ASSERT_TRUE(data);
    // rfind with position 0 is a prefix test. The mass value comes after the prefix and is not
    // compared.
    EXPECT_EQ(data->szParams.rfind("colltype:1|collw:2|colly:0.4|pymater:wood|rigMass:", 0), 0u)
        << data->szParams;
}

} // namespace
} // namespace glasstest
