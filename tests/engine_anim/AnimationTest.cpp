/*
 * Plays animation clips on scene objects frame by frame and compares the transforms with values
 * worked out from the curves. The virtual clock advances 1/60 s a frame, so a frame count stands
 * for an exact clip time. A clip binds curves to transform properties, and an Animation component
 * holds clips by name, plays one of them at a time and writes its values to the object or a named
 * child. The later tests build the component from template text, which needs
 * RegisterAnimComponents to be called first.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "AnimHarness.h"
#include "engine/anim/Animation.h"
#include "engine/anim/RegisterAnimComponents.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/serialize/Instantiate.h"
#include "engine/serialize/Template.h"

using namespace engine;

namespace {
// An angle in (-180, 180], so curves that run negative compare with what the transform reports.
float Signed(float degrees) {
    // fmod keeps the sign and stays within one turn, so a single correction is enough: 183.75
    // becomes -176.25, and -180 becomes 180.
    float a = std::fmod(degrees, 360.0f);
    if (a > 180.0f) a -= 360.0f;
    if (a <= -180.0f) a += 360.0f;
    return a;
}

// The swallowing clip of a teleport: the piece slides to the teleport's centre, then shrinks
// while turning.
std::shared_ptr<AnimationClip> SwallowClip(Vec3 from, Vec3 to, Vec3 scale) {
    auto clip = std::make_shared<AnimationClip>("Move");
    clip->SetCurve("localPosition.x", AnimationCurve::Smooth({{0, from.x}, {0.2f, to.x}}));
    clip->SetCurve("localPosition.y", AnimationCurve::Smooth({{0, from.y}, {0.2f, to.y}}));
    // The scale curves start at 0.2 s. Before that they hold their first value, so the piece keeps
    // its size while it slides.
    clip->SetCurve("localScale.x", AnimationCurve::Smooth({{0.2f, scale.x}, {0.8f, 0.01f}}));
    clip->SetCurve("localScale.y", AnimationCurve::Smooth({{0.2f, scale.y}, {0.8f, 0.01f}}));
    // Both segments fall by 225 degrees a second (45 in 0.2 s, 135 in 0.6 s), so the smoothed
    // curve is a straight line.
    clip->SetCurve("localEulerAngles.z", AnimationCurve::Smooth({{0, 0}, {0.2f, -45}, {0.8f, -180}}));
    return clip;
}

std::shared_ptr<AnimationClip> PulseClip() {
    auto clip = std::make_shared<AnimationClip>("scale");
    // One second long and equal at both ends, so the loop has no jump.
    auto curve = AnimationCurve::Smooth({{0, 1}, {0.5f, 0.8f}, {1, 1}});
    clip->SetCurve("localScale.x", curve);
    clip->SetCurve("localScale.y", curve);
    clip->setWrapMode(WrapMode::Loop);
    return clip;
}
} // namespace

TEST(AnimationClip, LengthBindingsAndUnknownProperties) {
    AnimHarness h;
    auto clip = SwallowClip({0, 0, 0}, {1, 1, 0}, {1, 1, 1});
    // The length is the time of the last key over all the curves.
    EXPECT_FLOAT_EQ(clip->length(), 0.8f);
    EXPECT_EQ(clip->bindings().size(), 5u);
    // An unknown property is refused with a logged error, and the clip keeps its five bindings.
    EXPECT_FALSE(clip->SetCurve("color.a", AnimationCurve::Linear(0, 0, 1, 1)));
    EXPECT_TRUE(h.Logged("color.a"));
    EXPECT_TRUE(clip->SetCurve("localScale.x", AnimationCurve::Linear(0, 1, 2, 0)));
    EXPECT_EQ(clip->bindings().size(), 5u) << "a property bound again replaces its curve";
    // The replacement curve runs to 2 s and so sets the new length.
    EXPECT_FLOAT_EQ(clip->length(), 2.0f);
    EXPECT_EQ(AnimationClip().length(), 0.0f);
}

TEST(Animation, SwallowClipOnASceneObjectOverFrames) {
    AnimHarness h;
    auto ball = GameObject::Create("ball");
    ball->transform().setLocalPosition({1, 2, 0});
    ball->transform().setLocalScale({0.5f, 0.5f, 1});
    auto anim = ball->AddComponent<Animation>();
    anim->AddClip(SwallowClip({1, 2, 0}, {3, -1, 0}, {0.5f, 0.5f, 1}), "Move");
    ASSERT_TRUE(anim->Play("Move"));
    EXPECT_TRUE(anim->IsPlaying("Move"));

    struct Row {
        int frames; // since Play
        float x, y, scale, z;
    };
    // Two smooth keys make a line, so the scale at 0.5 s is half way between 0.5 and 0.01, which
    // is 0.255. At frame 47 one of the 36 shrinking frames is left, hence 0.01 + 0.49 / 36.
    const Row rows[] = {
        {0, 1, 2, 0.5f, 0},                           // time 0 is written at once
        {6, 2, 0.5f, 0.5f, -22.5f},                   // 0.1 s: half way, scale held before its first key
        {12, 3, -1, 0.5f, -45},                       // 0.2 s: at the centre
        {30, 3, -1, 0.255f, -112.5f},                 // 0.5 s: shrinking and turning
        {47, 3, -1, 0.01f + 0.49f / 36.0f, -176.25f}, // one frame before the end
    };
    int done = 0;
    for (const Row& r : rows) {
        // The rows count frames from Play, so only the difference to the previous row is run.
        h.Frames(r.frames - done);
        done = r.frames;
        const Transform& t = ball->transform();
        EXPECT_NEAR(t.localPosition().x, r.x, 1e-4f) << r.frames;
        EXPECT_NEAR(t.localPosition().y, r.y, 1e-4f) << r.frames;
        EXPECT_NEAR(t.localScale().x, r.scale, 1e-4f) << r.frames;
        EXPECT_NEAR(t.localScale().y, r.scale, 1e-4f) << r.frames;
        EXPECT_NEAR(Signed(t.localEulerAngles().z), r.z, 1e-2f) << r.frames;
        EXPECT_TRUE(anim->isPlaying()) << r.frames;
    }
    h.Frames(1); // 48 frames = 0.8 s: the clip ends on its last values
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_NEAR(ball->transform().localScale().x, 0.01f, 1e-6f);
    // Compared without the sign, because -180 and 180 are the same angle.
    EXPECT_NEAR(std::abs(Signed(ball->transform().localEulerAngles().z)), 180.0f, 1e-2f);
    h.Frames(10);
    EXPECT_NEAR(ball->transform().localScale().x, 0.01f, 1e-6f) << "a stopped clip writes nothing";
    EXPECT_TRUE(h.errors.empty());
}

TEST(Animation, LoopingClipWrapsAndKeepsPlaying) {
    AnimHarness h;
    auto wind = GameObject::Create("wind");
    wind->transform().setLocalScale({3, 3, 1}); // the record's scale is overridden
    auto anim = wind->AddComponent<Animation>();
    anim->AddClip(PulseClip(), "scale");
    anim->Play("scale");
    // A loop takes 60 frames. Frame 75 is 1.25 s and samples the curve at 0.25 s, which gives the
    // same 0.875 as frame 15.
    const std::pair<int, float> rows[] = {{15, 0.875f}, {30, 0.8f}, {60, 1.0f},
                                          {75, 0.875f}, {90, 0.8f}, {600, 1.0f}};
    int done = 0;
    for (auto [frames, scale] : rows) {
        h.Frames(frames - done);
        done = frames;
        EXPECT_NEAR(wind->transform().localScale().x, scale, 1e-3f) << frames;
        EXPECT_NEAR(wind->transform().localScale().y, scale, 1e-3f) << frames;
    }
    EXPECT_TRUE(anim->IsPlaying("scale"));
    EXPECT_LT(anim->time(), 10.01f);
    EXPECT_GT(anim->time(), 9.99f) << "time runs on; only the sampling wraps";
}

TEST(Animation, PlayOfAnUnknownNameLogsAndChangesNothing) {
    AnimHarness h;
    auto go = GameObject::Create("piece");
    auto anim = go->AddComponent<Animation>();
    anim->AddClip(PulseClip(), "scale");
    anim->Play("scale");
    // Moves the pulse away from its start, to a scale of 0.875, so a failed Play that restarted
    // the clip would show as a change.
    h.Frames(15);
    Vec3 before = go->transform().localScale();
    EXPECT_FALSE(anim->Play("nope"));
    EXPECT_TRUE(h.Logged("no clip named 'nope'"));
    EXPECT_TRUE(anim->IsPlaying("scale"));
    EXPECT_EQ(go->transform().localScale(), before);
    // Without a name Play uses the default clip. AddClip alone doesn't set one here, so the call
    // fails and the running clip goes on.
    EXPECT_FALSE(anim->Play()) << "no default clip was set";
    EXPECT_TRUE(h.Logged("no default clip"));
    EXPECT_TRUE(anim->IsPlaying("scale"));
}

TEST(Animation, PlayReplacesStopKeepsValuesAndDisablingFreezes) {
    AnimHarness h;
    auto go = GameObject::Create("latch");
    auto anim = go->AddComponent<Animation>();
    auto close = std::make_shared<AnimationClip>("TouchClose");
    // Eases from 1 to 0.01 within 0.2 s, or 12 frames.
    close->SetCurve("localScale.x", AnimationCurve::EaseInOut(0, 1, 0.2f, 0.01f));
    close->SetCurve("localScale.y", AnimationCurve::EaseInOut(0, 1, 0.2f, 0.01f));
    anim->AddClip(PulseClip(), "scale");
    anim->AddClip(close, "TouchClose");
    EXPECT_EQ(anim->GetClip("TouchClose"), close);
    EXPECT_EQ(anim->GetClipCount(), 2);

    anim->Play("scale");
    // Leaves the pulse below 1, so the 1.0 checked below can only come from the first key of the
    // new clip.
    h.Frames(10);
    anim->Play("TouchClose");
    EXPECT_FALSE(anim->IsPlaying("scale"));
    EXPECT_FLOAT_EQ(go->transform().localScale().x, 1.0f) << "the new clip starts at its time 0";
    // 0.1 s is half of the ease, and (1 + 0.01) / 2 = 0.505.
    h.Frames(6);
    EXPECT_NEAR(go->transform().localScale().x, 0.505f, 1e-4f) << "half way of the ease";

    anim->setEnabled(false);
    // Longer than the whole clip, so it would have reached its end if time had kept running.
    h.Frames(20);
    EXPECT_NEAR(go->transform().localScale().x, 0.505f, 1e-4f);
    EXPECT_TRUE(anim->isPlaying()) << "disabled: paused, not stopped";
    anim->setEnabled(true);
    // Carries on from 0.1 s to 0.15 s, three quarters of the ease, where the scale is about 0.165.
    h.Frames(3);
    EXPECT_LT(go->transform().localScale().x, 0.3f);

    anim->Stop();
    // Stopping neither rewinds the object nor restores its earlier scale; it stays where the last
    // frame left it.
    Vec3 held = go->transform().localScale();
    h.Frames(5);
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_EQ(go->transform().localScale(), held);

    anim->Play("TouchClose");
    anim->Stop("scale");
    EXPECT_TRUE(anim->isPlaying()) << "Stop(name) of a clip that is not playing";
    // Removing the clip that is playing also stops the playback.
    anim->RemoveClip("TouchClose");
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_EQ(anim->GetClip("TouchClose"), nullptr);
}

TEST(Animation, EulerCurveKeepsAMirroredObjectMirrored) {
    AnimHarness h;
    auto go = GameObject::Create("mirrored");
    // The 180 degrees about y mirror the object. The clip has a curve for z alone, so writing z
    // must leave y as it is.
    go->transform().setLocalEulerAngles({0, 180, 30});
    auto arrive = std::make_shared<AnimationClip>("Move1");
    arrive->SetCurve("localEulerAngles.z", AnimationCurve::EaseInOut(0, 30, 0.4f, -180));
    auto anim = go->AddComponent<Animation>();
    anim->AddClip(arrive, "Move1");
    anim->Play("Move1");
    h.Frames(12);
    Vec3 e = go->transform().localEulerAngles();
    EXPECT_NEAR(e.y, 180.0f, 1e-2f);
    // 12 frames are 0.2 s, half of the ease from 30 to -180: (30 - 180) / 2 = -75.
    EXPECT_NEAR(Signed(e.z), -75.0f, 1e-2f);
    h.Frames(12);
    EXPECT_NEAR(go->transform().localEulerAngles().y, 180.0f, 1e-2f);
    EXPECT_FALSE(anim->isPlaying());
}

TEST(Animation, CurvesOnAChildAndAMissingChild) {
    AnimHarness h;
    auto spring = GameObject::Create("spring");
    auto head = GameObject::Create("head", &spring->transform());
    auto clip = std::make_shared<AnimationClip>("push");
    // The first argument names the child the curve applies to; the shorter form of SetCurve drives
    // the object itself.
    clip->SetCurve("head", "localPosition.y", AnimationCurve::Linear(0, 0, 0.5f, 1));
    clip->SetCurve("nothere", "localPosition.y", AnimationCurve::Linear(0, 0, 0.5f, 1));
    auto anim = spring->AddComponent<Animation>();
    anim->AddClip(clip, "push");
    anim->Play("push");
    // 0.25 s of 0.5 s, so the head has risen half way. The curve for the missing child only logs
    // an error and doesn't hold up the other one.
    h.Frames(15);
    EXPECT_NEAR(head->transform().localPosition().y, 0.5f, 1e-4f);
    EXPECT_EQ(spring->transform().localPosition().y, 0.0f);
    EXPECT_TRUE(h.Logged("no child 'nothere'"));
}

TEST(Animation, TemplateClipWithDefaultPlaysOnlyWhenAsked) {
    AnimHarness h;
    RegisterAnimComponents();
    // Keys with four numbers carry their two tangents. Both are zero here, so the move is an ease
    // with its middle, 10, at 0.25 s.
    auto tpl = Template::Parse(R"({
        "name": "Loading",
        "components": [{
            "type": "Animation",
            "playAutomatically": false,
            "clip": "hide",
            "clips": [{"name": "hide", "wrapMode": "once",
                       "curves": [{"path": "", "property": "localPosition.y", "keys": [[0, 0, 0, 0], [0.5, 20, 0, 0]]}]}]
        }]
    })",
                               "loading.prefab");
    ASSERT_TRUE(tpl);
    auto screen = Instantiate(*tpl);
    ASSERT_TRUE(screen);
    auto anim = screen->GetComponent<Animation>();
    ASSERT_TRUE(anim);
    // Gives the clip time to start by mistake; with playAutomatically off it must still be idle.
    h.Frames(5);
    EXPECT_FALSE(anim->isPlaying());
    ASSERT_TRUE(anim->clip());
    EXPECT_EQ(anim->clip()->length(), 0.5f);

    // A copy carries the clips and the default.
    auto copy = Instantiate(*screen);
    auto copyAnim = copy->GetComponent<Animation>();
    ASSERT_TRUE(copyAnim && copyAnim->clip());
    EXPECT_FALSE(copyAnim->playAutomatically());

    ASSERT_TRUE(anim->Play());
    EXPECT_TRUE(anim->IsPlaying("hide"));
    h.Frames(15);
    EXPECT_NEAR(screen->transform().localPosition().y, 10.0f, 1e-3f);
    // The original has moved but the copy has not, so each plays for itself even though the copy
    // got its clips from the original.
    EXPECT_EQ(copy->transform().localPosition().y, 0.0f);
    ASSERT_TRUE(copyAnim->Play());
    h.Frames(30);
    EXPECT_NEAR(copy->transform().localPosition().y, 20.0f, 1e-4f);
    EXPECT_TRUE(h.errors.empty());
}

TEST(Animation, PlayAutomaticallyStartsTheDefaultWhenSwitchedOn) {
    AnimHarness h;
    RegisterAnimComponents();
    // The object starts inactive and the template doesn't mention playAutomatically, so this also
    // checks that the setting is on by default.
    auto tpl = Template::Parse(R"({"name": "pulse", "active": false,
        "components": [{"type": "Animation", "clip": "scale",
            "clips": [{"name": "scale", "wrapMode": "loop",
                       "curves": [{"property": "localScale.x", "keys": [[0, 1], [0.5, 0.8], [1, 1]]}]}]}]})",
                               "pulse.prefab");
    auto go = Instantiate(*tpl);
    ASSERT_TRUE(go);
    auto anim = go->GetComponent<Animation>();
    EXPECT_FALSE(anim->isPlaying());
    // Activating the object is what starts the clip; instantiating it inactive did not.
    go->SetActive(true);
    EXPECT_TRUE(anim->IsPlaying("scale"));
    h.Frames(30);
    EXPECT_NEAR(go->transform().localScale().x, 0.8f, 1e-3f);
}

TEST(Animation, MalformedTemplateClipsAreErrors) {
    RegisterAnimComponents();
    // In turn: clips that aren't a list, an unknown wrap mode, an unsupported property, a key
    // without a value, a clip without a name, an asset key nobody added, and a default that names
    // no clip in the list.
    const char* cases[] = {
        R"("clips": 3)",
        R"("clips": [{"name": "a", "wrapMode": "pingpong", "curves": []}])",
        R"("clips": [{"name": "a", "curves": [{"property": "color.r", "keys": [[0, 1]]}]}])",
        R"("clips": [{"name": "a", "curves": [{"property": "localScale.x", "keys": [[0]]}]}])",
        R"("clips": [{"curves": []}])",
        R"("clips": ["anim/unknown"])",
        R"("clips": [{"name": "a", "curves": []}], "clip": "b")",
    };
    for (const char* fields : cases) {
        // A fresh harness for each case, so an error logged by one can't satisfy the check of the
        // next.
        AnimHarness h;
        std::string text =
            std::string(R"({"name": "x", "components": [{"type": "Animation", )") + fields + "}]}";
        auto tpl = Template::Parse(text, "bad.prefab");
        // The text is well-formed JSON and parses; the mistake only comes out when the component
        // is built, and then no object is returned.
        ASSERT_TRUE(tpl) << fields;
        EXPECT_FALSE(Instantiate(*tpl)) << fields;
        EXPECT_FALSE(h.errors.empty()) << fields;
    }
}

TEST(Animation, AssetClipsAreSharedByKey) {
    AnimHarness h;
    RegisterAnimComponents();
    auto shared = PulseClip();
    shared->setKey("anim/pulse");
    auto tpl =
        Template::Parse(R"({"name": "w", "components": [{"type": "Animation", "playAutomatically": false,
        "clips": ["anim/pulse", {"name": "again", "asset": "anim/pulse"}], "clip": "again"}]})",
                        "w.prefab");
    // The asset is added after parsing and before Instantiate, which is when the key in the text
    // is looked up.
    tpl->AddAsset("anim/pulse", shared);
    auto go = Instantiate(*tpl);
    ASSERT_TRUE(go);
    auto anim = go->GetComponent<Animation>();
    // A bare key registers the clip under its own name, "scale", while the object form gives it
    // the name "again". Both names lead to the same clip object, which isn't duplicated for a copy
    // of the game object either.
    EXPECT_EQ(anim->GetClip("scale"), shared);
    EXPECT_EQ(anim->GetClip("again"), shared);
    auto copy = Instantiate(*go);
    EXPECT_EQ(copy->GetComponent<Animation>()->GetClip("again"), shared);
    EXPECT_EQ(copy->GetComponent<Animation>()->clip(), shared);
}
