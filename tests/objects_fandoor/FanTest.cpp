/*
 * Measures a fan by the speed it gives to weightless, drag-free probes. The tests load a fan with
 * its probes, switch it on by a touch, let physics steps pass and turn the change in velocity back
 * into a force. Expected forces come from one formula, (min + (max - min) × (length - distance) /
 * length) × 20, for probes inside the fan's wedge, and are zero outside it. Further tests cover
 * saved settings, the blade animation, a real tap and the hints.
 */
#include <cmath>

#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "src/level/TouchObject.h"
#include "src/libCommon/MySeqanima.h"
#include "src/objects/Fan.h"
#include "src/objects/Helper.h"
#include "tests/objects_fandoor/FandoorWorld.h"

namespace fandoor {
namespace {

// The push one physics step gave a probe of mass 1 (newtons).
engine::Vec2 PushOf(World& w, const std::string& probe) {
    auto rb = w.Obj<engine::Rigidbody2D>(probe);
    if (!rb) return {NAN, NAN};
    return rb->velocity() / engine::Time::kFixedDeltaTime;
}

// Switches the fan on and lets one physics step pass.
void OneFanStep(World& w, Fan& fan) {
    // Waits for the blades first, because they load later than the fan. The ASSERT macros need a
    // function returning void, and a failure leaves this helper, not the test that called it.
    ASSERT_TRUE(w.RunUntil([&] { return fan.SeqAnima() != nullptr; })) << "blade frames";
    ASSERT_FALSE(fan.IsRunning());
    fan.onTouch();
    ASSERT_TRUE(fan.IsRunning());
    w.Steps(1);
}

struct PushCase {
    const char* what;
    ChapterData fan;
    engine::Vec2 at;    // where the probe lies
    engine::Vec2 force; // what one step gives it
};

TEST(Fan, PushesWhatLiesInItsWedgeAwayFromItWeakeningWithDistance) {
    // Each row varies one thing on a fan at the origin: the x scale, a half turn about y that
    // mirrors it, or a turn in the plane.
    auto fanAt = [](const std::string& params = "", float xScale = 1, float yRot = 0, float zRot = 0) {
        ChapterData d = Rec(7, "fan", 0, 0, params);
        d.fXScale = xScale;
        d.fYRotation = yRot;
        d.fRotation = zRot;
        return d;
    };
    // Default settings: power 0.8 to 2.5 and reach 4. At distance 2 that makes (0.8 + 0.85) × 20 =
    // 33.
    const float p2 = (0.8f + 1.7f * 0.5f) * 20;            // 33 at distance 2
    const float p25 = (0.8f + 1.7f * (4 - 2.5f) / 4) * 20; // 28.75 at distance 2.5
    // A probe at (2, 1.5) is 2.5 away in direction (0.8, 0.6). The wedge's half-width two ahead is
    // 1.4 + 2 × tan 4° ≈ 1.54, so 1.5 is in and 1.6 is out. With x scale 2 the same probe lies 1
    // ahead in the fan's own units, where the half-width is about 1.47, so it drops out. The
    // weakening still goes by the unscaled distance, hence the unchanged 33 straight ahead.
    const PushCase cases[] = {
        {"straight ahead at distance 2", fanAt(), {2, 0}, {p2, 0}},
        {"inside the widened wedge", fanAt(), {2, 1.5f}, {p25 * 0.8f, p25 * 0.6f}},
        {"below, inside the wedge", fanAt(), {2, -1.5f}, {p25 * 0.8f, -p25 * 0.6f}},
        {"just outside the wedge", fanAt(), {2, 1.6f}, {0, 0}},
        {"behind the fan", fanAt(), {-1, 0}, {0, 0}},
        {"beyond its reach", fanAt(), {4.1f, 0}, {0, 0}},
        {"at full reach", fanAt(), {4, 0}, {0.8f * 20, 0}},
        {"scaled x 2 measures in its own units", fanAt("", 2), {2, 1.5f}, {0, 0}},
        {"scaled x 2, ahead", fanAt("", 2), {2, 0}, {p2, 0}},
        {"mirrored blows to -x", fanAt("", 1, 180), {-2, 0}, {-p2, 0}},
        {"mirrored leaves +x alone", fanAt("", 1, 180), {2, 0}, {0, 0}},
        {"turned 90 degrees blows up", fanAt("", 1, 0, 90), {0, 2}, {0, p2}},
        {"turned 90 degrees leaves +x alone", fanAt("", 1, 0, 90), {2, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        ASSERT_TRUE(w.Load({c.fan, Probe("probe", c.at.x, c.at.y)}));
        auto fan = w.Obj<Fan>("fan");
        ASSERT_TRUE(fan);
        // Steps taken before the switch-on must leave the probe at rest; otherwise the next
        // reading would mix in older speed.
        w.Steps(3);
        EXPECT_EQ(PushOf(w, "probe"), engine::Vec2(0, 0)) << "a fan starts switched off";
        OneFanStep(w, *fan);
        const engine::Vec2 f = PushOf(w, "probe");
        EXPECT_NEAR(f.x, c.force.x, 2e-3);
        EXPECT_NEAR(f.y, c.force.y, 2e-3);
        EXPECT_TRUE(w.errors.empty()) << w.ErrorsText();
    }
}

TEST(Fan, PushesEveryStepWhileRunningAndStopsAtTheNextStepAfterATap) {
    World w;
    ASSERT_TRUE(w.Load({Rec(7, "fan", 0, 0), Probe("probe", 2, 0)}));
    auto fan = w.Obj<Fan>("fan");
    auto probe = w.Obj<engine::Rigidbody2D>("probe");
    OneFanStep(w, *fan);
    float vx = probe->velocity().x;
    EXPECT_NEAR(vx, 33 * 0.02f, 1e-4);
    for (int i = 0; i < 5; ++i) {
        // Read before the step, since the push depends on where the probe is when the step begins.
        // After the first push it has moved 0.66 × 0.02 = 0.0132, so the second is about 32.89
        // instead of 33.
        const float dist = w.Go("probe")->transform().localPosition().x;
        w.Steps(1);
        const float expected = (0.8f + 1.7f * (4 - dist) / 4) * 20;
        EXPECT_NEAR((probe->velocity().x - vx) / 0.02f, expected, 1e-2) << "weaker as it moves away";
        vx = probe->velocity().x;
    }
    fan->onTouch();
    EXPECT_FALSE(fan->IsRunning());
    // Without drag or gravity the probe keeps its speed, so an unchanged value means no push.
    w.Steps(3);
    EXPECT_FLOAT_EQ(probe->velocity().x, vx) << "no push after the tap";
    fan->onTouch();
    w.Steps(1);
    EXPECT_GT(probe->velocity().x, vx) << "on again";
}

// The fan remembers the pieces it has measured; pieces that go away or are moved by code while
// it runs are still seen as they are now.
TEST(Fan, PiecesRemovedOrMovedWhileItRunsAreSeenAsTheyAreNow) {
    World w;
    ASSERT_TRUE(
        w.Load({Rec(7, "fan", 0, 0), Probe("gone", 2, 0), Probe("stays", 2, 1), Probe("comes", 6, 0)}));
    auto fan = w.Obj<Fan>("fan");
    auto stays = w.Obj<engine::Rigidbody2D>("stays");
    auto comes = w.Obj<engine::Rigidbody2D>("comes");
    OneFanStep(w, *fan);
    EXPECT_GT(stays->velocity().x, 0.0f);
    EXPECT_EQ(comes->velocity().x, 0.0f) << "out of reach";

    engine::DestroyImmediate(w.Go("gone"));
    w.Go("comes")->transform().setLocalPosition({3, 0, 0});
    // The speeds from before the step are kept, so that the difference belongs to this one step.
    const float staysBefore = stays->velocity().x, comesBefore = comes->velocity().x;
    w.Steps(1);
    EXPECT_GT(stays->velocity().x, staysBefore);
    // At distance 3 of 4 a quarter of the range is left: (0.8 + 0.425) × 20 = 24.5.
    EXPECT_NEAR((comes->velocity().x - comesBefore) / 0.02f, (0.8f + 1.7f * 0.25f) * 20, 1e-2)
        << "pushed where it is now";
    EXPECT_TRUE(w.errors.empty()) << w.ErrorsText();
}

TEST(Fan, ItsKeysSetReachWidthAngleAndPowerAndAreAlwaysSaved) {
    World w;
    // Both edge probes are less than 2 away from the fan, so their height alone decides which of
    // them is pushed. The second fan has no keys and shows the defaults when saved.
    ASSERT_TRUE(w.Load({Rec(7, "fan", 0, 0, "flen:2|fwidth:0.5|angle:30|maxPower:5|minPower:1"),
                        Probe("near", 1, 0), Probe("far", 2.5f, 0), Probe("edgeIn", 1.5f, 0.85f),
                        Probe("edgeOut", 1.5f, 0.95f), Rec(7, "plain", -6, -6)}));
    auto fan = w.Obj<Fan>("fan");
    EXPECT_FLOAT_EQ(fan->FanLength(), 2);
    EXPECT_FLOAT_EQ(fan->FanWidth(), 0.5f);
    EXPECT_FLOAT_EQ(fan->FanAngle(), 30);
    EXPECT_FLOAT_EQ(fan->MaxFanPower(), 5);
    EXPECT_FLOAT_EQ(fan->MinFanPower(), 1);
    OneFanStep(w, *fan);
    // Halfway along the reach of 2: (1 + 4 × 0.5) × 20 = 60.
    EXPECT_NEAR(PushOf(w, "near").x, (1 + 4 * 0.5f) * 20, 1e-2);
    EXPECT_EQ(PushOf(w, "far"), engine::Vec2(0, 0)) << "beyond a reach of 2";
    // Half-width 1.5 ahead: 0.5 + 1.5 × tan 15° ≈ 0.902 (with the defaults it would be 0.605 or 1.505).
    EXPECT_GT(glm::length(PushOf(w, "edgeIn")), 0.0f);
    EXPECT_EQ(PushOf(w, "edgeOut"), engine::Vec2(0, 0));

    auto saved = fan->GetData();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->szParams.rfind("flen:2|fwidth:0.5|angle:30|maxPower:5|minPower:1|", 0), 0u)
        << saved->szParams;
    auto plain = w.Obj<Fan>("plain")->GetData();
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->szParams.rfind("flen:4|fwidth:1.4|angle:8|maxPower:2.5|minPower:0.8|", 0), 0u)
        << "defaults are written too: " << plain->szParams;
}

TEST(Fan, BladesRunOnAChildAndATapOnTheHousingSwitchesIt) {
    World w;
    ChapterData rec = Rec(7, "fan", 1, 2);
    rec.fRotation = 30;
    ASSERT_TRUE(w.Load({rec}));
    auto fan = w.Obj<Fan>("fan");
    EXPECT_EQ(PictureOf(w.Go("fan")), "image/fan1");
    ASSERT_TRUE(w.RunUntil([&] { return fan->SeqAnima() != nullptr; }));
    libCommon::MySeqanima* blades = fan->SeqAnima();
    ASSERT_NE(blades, nullptr);
    EXPECT_EQ(blades->folder(), "multiple/fan");
    EXPECT_EQ(blades->count(), 8);
    EXPECT_EQ(blades->transform()->parent(), &w.Go("fan")->transform());
    EXPECT_EQ(blades->transform()->localPosition(), engine::Vec3(0, 0, -0.01f));
    // The fan itself is turned by 30 degrees; a local angle of 0 means the blades take that turn
    // from their parent and add none.
    EXPECT_NEAR(blades->transform()->localEulerAngles().z, 0, 1e-4) << "turns with the fan, no more";
    EXPECT_FALSE(blades->isPlaying());
    EXPECT_FALSE(blades->renderer()->sprite()) << "still blades: only the housing shows";

    // A real tap: press and release on the fan's collider through the chapter's touch input.
    w.chapter->gameObject()->AddComponent<TouchObject>();
    // The tap is set two frames ahead so that the script is in place before its frame comes. The
    // point lies 0.2 right of and 0.1 above the fan's centre, inside the housing.
    engine::InputScript script =
        engine::InputScript::Parse(std::to_string(engine::Time::frameCount() + 2) + " tapworld 1.2 2.1\n");
    w.runtime->input().SetScript(script);
    w.Frames(4);
    EXPECT_TRUE(fan->IsRunning());
    // Eight frames over half a second, looping.
    std::vector<std::string> shown;
    // 45 frames are 0.75 s, one and a half rounds of the half-second loop, or about 12 pictures.
    // That is enough to see the first one return.
    for (int i = 0; i < 45; ++i) {
        w.Frame();
        auto sprite = blades->renderer()->sprite();
        std::string key = sprite ? sprite->texture()->key() : "";
        // A picture stays up for several frames, so a key is noted when it differs from the last
        // one.
        if (!key.empty() && (shown.empty() || shown.back() != key)) shown.push_back(key);
    }
    // Guards the indices up to 8 used below.
    ASSERT_GE(shown.size(), 9u);
    EXPECT_EQ(shown[0], "image/multiple/fan/01");
    EXPECT_EQ(shown[7], "image/multiple/fan/08");
    EXPECT_EQ(shown[8], "image/multiple/fan/01") << "loops";

    fan->onTouch();
    EXPECT_FALSE(fan->IsRunning());
    EXPECT_FALSE(blades->renderer()->sprite());
    EXPECT_TRUE(w.errors.empty()) << w.ErrorsText();
}

TEST(Fan, SwitchingAHintFanOnFadesTheHintsAndBlastsDoNotMoveIt) {
    World w;
    // A dynamic body without gravity: a force could move it, and nothing else here would.
    ChapterData rec = Rec(7, "fan", 0, 0, "rigType:0|rigGs:0");
    rec.bHelpObj = true;
    ASSERT_TRUE(w.Load({rec, Rec(12, "hint", 3, 3, "helpImg:tap")}));
    auto fan = w.Obj<Fan>("fan");
    auto hint = w.Obj<Helper>("hint");
    ASSERT_TRUE(hint);

    // A fan's own physics step replaces the decaying push of the base.
    fan->AddForce({10, 0, 0}, 0.92f);
    w.Steps(5);
    EXPECT_EQ(fan->GetRigidbody()->velocity(), engine::Vec2(0, 0));

    ASSERT_TRUE(w.RunUntil([&] { return fan->SeqAnima() != nullptr; }));
    fan->onTouch(); // on
    EXPECT_TRUE(hint->IsHide());
    fan->onTouch(); // off: nothing more
    // The hint counts as hidden straight after the tap, but its object is switched off when the
    // fade is over.
    w.Run(1);
    EXPECT_FALSE(w.Go("hint")->activeSelf()) << "faded out";
}

} // namespace
} // namespace fandoor
