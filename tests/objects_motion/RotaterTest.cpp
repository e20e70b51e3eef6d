/*
 * Checks how a Rotater carries an object round an anchor: full turns, back-and-forth sweeps, a
 * pendulum swing, the drawn rope, saving, and the push given to a physics body. The tests build
 * records from a start position and a parameter string, load them through the fixture, step frames
 * and compare positions, orientation or the angle the Rotater reports. Angles count from straight
 * below the anchor, positive counter-clockwise. Expected values rest on a frame of 1/60 s, so a
 * speed of 180 degrees per second gives 3 degrees a frame.
 */
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "tests/objects_motion/MotionFixture.h"

namespace motiontest {
namespace {

// Serves both as the default distance from the anchor and as the radius the position checks
// expect, so the two change together.
constexpr float kArm = 2.0f;

// The point at `deg` degrees from straight down (positive to the right) around `anchor`.
engine::Vec2 AtAngle(float deg, engine::Vec2 anchor = {0, 0}, float arm = kArm) {
    // Sine and negated cosine put zero at the bottom: with the default arm and anchor, 0 gives (0,
    // -2), 90 gives (2, 0) and 30 gives about (1, -1.73).
    const float r = deg * engine::kDeg2Rad;
    return anchor + engine::Vec2(arm * std::sin(r), -arm * std::cos(r));
}

// The rotations are set on the finished record because the call to Rec passes only type, name,
// position and parameters.
ChapterData Placed(int nType, const std::string& name, engine::Vec2 at, const std::string& params,
                   float rotation = 0, float yRotation = 0) {
    ChapterData d = Rec(nType, name, at.x, at.y, params);
    d.fRotation = rotation;
    d.fYRotation = yRotation;
    return d;
}

// Where the object's own x axis points, in the plane.
engine::Vec2 XAxis(const engine::Transform& t) {
    engine::Vec3 x = t.rotation() * engine::Vec3(1, 0, 0);
    return {x.x, x.y};
}

class RotaterTest : public MotionFixture {
protected:
    // Needs an object that has a Rotater: the result of MotionOf is used without a null check.
    float Range(const std::string& name) { return MotionOf<Rotater>(name)->GetRange(); }
};

TEST_F(RotaterTest, FullTurnsGoClockwiseOrCounterClockwiseInTheMotionTime) {
    ASSERT_TRUE(Load({Placed(EOT_Stone, "cw", AtAngle(0), "rot_mt:1|rot_time:2"),
                      Placed(EOT_Stone, "ccw", AtAngle(0), "rot_mt:2|rot_time:2"),
                      Placed(EOT_Stone, "slow", AtAngle(0), "rot_mt:1")}));
    // 360 degrees over rot_time: 360 / 2 = 180 here, and 360 / 20 = 18 for the record that leaves
    // the time out.
    EXPECT_FLOAT_EQ(MotionOf<Rotater>("cw")->motionSpeed, 180);
    EXPECT_FLOAT_EQ(MotionOf<Rotater>("slow")->motionSpeed, 18) << "one turn in 20 s by default";
    Frames(30);
    EXPECT_NEAR(Pos("cw").x, -kArm, 1e-3) << "a quarter clockwise from below is left";
    EXPECT_NEAR(Pos("cw").y, 0, 1e-3);
    EXPECT_NEAR(Pos("ccw").x, kArm, 1e-3);
    EXPECT_NEAR(Pos("ccw").y, 0, 1e-3);
    // Clockwise counts down: 18 degrees per second is 0.3 a frame, so 30 frames give -9, and the
    // 120 frames reached further down give -36.
    EXPECT_NEAR(Range("slow"), -9, 1e-3);
    // With the 30 frames before, this makes 120 frames, or 2 s: exactly one turn for the two fast
    // objects.
    Frames(90);
    for (const char* name : {"cw", "ccw"}) {
        EXPECT_NEAR(Pos(name).x, 0, 2e-3) << name << " is back after one turn";
        EXPECT_NEAR(Pos(name).y, -kArm, 2e-3) << name;
        // The radius is checked apart from the position, so a drift away from the circle shows up
        // by itself.
        EXPECT_NEAR(glm::length(engine::Vec2(Pos(name))), kArm, 1e-3) << name;
    }
    EXPECT_NEAR(Range("slow"), -36, 1e-2);
}

TEST_F(RotaterTest, WorldKeepsTheOrientationAndLocalTurnsWithTheArm) {
    ASSERT_TRUE(Load({Placed(EOT_Stone, "world", AtAngle(0), "rot_mt:1|rot_time:2|rot_at:0", 30),
                      Placed(EOT_Stone, "local", AtAngle(0), "rot_mt:1|rot_time:2|rot_at:1", 30),
                      Placed(EOT_Stone, "mirrored", AtAngle(0), "rot_mt:1|rot_time:2", 30, 180)}));
    const engine::Quat mirroredStart = Tr("mirrored").rotation();
    Frames(30); // a quarter turn clockwise
    const engine::Vec2 w = XAxis(Tr("world")), l = XAxis(Tr("local"));
    EXPECT_NEAR(w.x, std::cos(30 * engine::kDeg2Rad), 1e-4);
    EXPECT_NEAR(w.y, std::sin(30 * engine::kDeg2Rad), 1e-4);
    // The local piece starts at 30 degrees and turns with its arm by -90, which leaves it at -60;
    // the world piece above still stands at 30.
    EXPECT_NEAR(l.x, std::cos(-60 * engine::kDeg2Rad), 1e-3);
    EXPECT_NEAR(l.y, std::sin(-60 * engine::kDeg2Rad), 1e-3);
    // A quaternion and its negative describe the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_NEAR(std::fabs(glm::dot(Tr("mirrored").rotation(), mirroredStart)), 1, 1e-6)
        << "a mirrored piece keeps its orientation too";
    // Shows that the piece did travel; without this, one that never moved would pass the
    // orientation check.
    EXPECT_NEAR(Pos("mirrored").x, -kArm, 1e-3);
}

TEST_F(RotaterTest, FixedSweepsThroughItsStartingArcAtConstantSpeed) {
    ASSERT_TRUE(Load({Placed(EOT_Stone, "f", AtAngle(30), "rot_mt:3|rot_time:1")}));
    Rotater* r = MotionOf<Rotater>("f");
    EXPECT_NEAR(r->motionAngle(), 30, 1e-3);
    // The arc runs from 30 to -30, so 60 degrees in 1 s, or 1 degree a frame.
    EXPECT_NEAR(r->motionSpeed, 60, 1e-2) << "one sweep side to side per motion time";
    std::vector<float> range;
    // 150 frames are enough for the whole way across and back: about 61 frames to the far side and
    // as many again to return.
    for (int i = 0; i < 150; ++i) {
        Frame();
        range.push_back(Range("f"));
    }
    // The object starts on the edge of its arc, so the first step takes it outside, to 31, and the
    // second brings it back to 30.
    EXPECT_NEAR(range[0], 31, 1e-3) << "the first step is counter-clockwise";
    EXPECT_NEAR(range[1], 30, 1e-3);
    for (size_t i = 1; i < range.size(); ++i)
        EXPECT_NEAR(std::fabs(range[i] - range[i - 1]), 1, 1e-3) << "frame " << i;
    const auto [lo, hi] = std::minmax_element(range.begin(), range.end());
    // It turns once past the arc, up to one step over.
    EXPECT_LE(*lo, -30 + 1e-3);
    EXPECT_GE(*lo, -31 - 1e-2);
    EXPECT_NEAR(*hi, 31, 1e-2);
    // From 31 at index 0 the angle falls by 1 a frame, reaching -30 at index 61 and, if it takes
    // one step over, -31 at index 62.
    EXPECT_NEAR(lo - range.begin(), 61.5, 1.5);
}

TEST_F(RotaterTest, SwingIsAPendulumThatStartsAtRest) {
    ASSERT_TRUE(Load({Placed(EOT_Stone, "s", AtAngle(30), "rot_mt:4|rot_time:0.5")}));
    // The starting angle is put in by hand, so index k holds the angle after k frames and the
    // first step can be measured.
    std::vector<float> range{30};
    for (int i = 0; i < 100; ++i) {
        Frame();
        range.push_back(Range("s"));
        EXPECT_NEAR(glm::length(engine::Vec2(Pos("s"))), kArm, 1e-3);
    }
    EXPECT_LT(30 - range[1], range[1] - range[2]) << "speeds up from rest";
    const auto lo = std::min_element(range.begin(), range.end());
    EXPECT_NEAR(*lo, -30, 0.5) << "swings as far out on the other side";
    EXPECT_NEAR(lo - range.begin(), 43, 3);
    // The search begins at the lowest point; from the beginning it would find the starting 30 and
    // prove nothing about the return.
    const float back = *std::max_element(lo, range.end());
    EXPECT_NEAR(back, 30, 0.5) << "and back";
}

TEST_F(RotaterTest, StraightBelowTheAnchorFixedAndSwingStayPut) {
    ASSERT_TRUE(Load({Placed(EOT_Stone, "f", AtAngle(0, {1, 1}), "rot_mt:3|rot_time:1|rot_cachr:1,1"),
                      Placed(EOT_Stone, "s", AtAngle(0, {1, 1}), "rot_mt:4|rot_time:1|rot_cachr:1,1")}));
    // The sweep's width comes from the starting angle, which is 0 here, so there is no arc to
    // cover and no speed.
    EXPECT_EQ(MotionOf<Rotater>("f")->motionSpeed, 0);
    Frames(60);
    for (const char* name : {"f", "s"}) {
        EXPECT_NEAR(Pos(name).x, 1, 1e-6) << name;
        EXPECT_NEAR(Pos(name).y, -1, 1e-6) << name;
    }
}

TEST_F(RotaterTest, AnAnchorPointOrANamedObjectIsWhatTheObjectTurnsAbout) {
    // The anchor object comes later in the records: it is found at the end of the load.
    ASSERT_TRUE(Load({Placed(EOT_Stone, "byPoint", {1, -1}, "rot_mt:1|rot_time:2|rot_cachr:1,1"),
                      Placed(EOT_Stone, "byObj", {3, -1}, "rot_mt:2|rot_time:2|rot_obj:hub"),
                      Placed(EOT_Stone, "byNone", {0, -2}, "rot_mt:2|rot_time:2|rot_obj:nobody"),
                      Placed(EOT_Stone, "hub", {3, 1}, "")}));
    EXPECT_EQ(MotionOf<Rotater>("byObj")->anchor(), engine::Vec2(3, 1));
    EXPECT_EQ(MotionOf<Rotater>("byObj")->connectedObj(), Tr("hub").gameObject());
    EXPECT_EQ(MotionOf<Rotater>("byNone")->anchor(), engine::Vec2(0, 0));
    EXPECT_TRUE(ErrorMentions("'nobody'", "Attach"));
    Frames(30);
    // Each arm is 2 long and hangs straight down, so a quarter turn ends level with the anchor:
    // left of (1, 1) at (-1, 1) when clockwise, right of (3, 1) at (5, 1) when counter-clockwise.
    EXPECT_NEAR(Pos("byPoint").x, -1, 1e-3);
    EXPECT_NEAR(Pos("byPoint").y, 1, 1e-3);
    EXPECT_NEAR(Pos("byObj").x, 5, 1e-3);
    EXPECT_NEAR(Pos("byObj").y, 1, 1e-3);
    EXPECT_NEAR(Pos("byNone").x, 2, 1e-3);

    EXPECT_EQ(From(Saved("byPoint"), "rot_mt"),
              "rot_mt:1|rot_at:0|rot_time:2|rot_line:0|rot_cachr:1,1|anima_tp:0");
    EXPECT_EQ(From(Saved("byObj"), "rot_mt"),
              "rot_mt:2|rot_at:0|rot_time:2|rot_line:0|rot_obj:hub|anima_tp:0");
    // A name that was not found is not written back: the record saves the fallback anchor point in
    // its place, while a found object is saved by name.
    EXPECT_EQ(From(Saved("byNone"), "rot_mt"),
              "rot_mt:2|rot_at:0|rot_time:2|rot_line:0|rot_cachr:0,0|anima_tp:0");
}

TEST_F(RotaterTest, TheRopeIsDrawnFromTheObjectToTheAnchorOnlyForLineOne) {
    ASSERT_TRUE(Load({Placed(EOT_Stone, "rope", {1, -1}, "rot_mt:1|rot_time:2|rot_cachr:1,1|rot_line:1"),
                      Placed(EOT_Stone, "byObj", {3, -1}, "rot_mt:4|rot_line:1|rot_obj:hub"),
                      Placed(EOT_Stone, "hub", {3, 1}, ""),
                      Placed(EOT_Stone, "two", {1, -1}, "rot_mt:1|rot_cachr:1,1|rot_line:2"),
                      Placed(EOT_Stone, "none", {1, -1}, "rot_mt:1|rot_cachr:1,1")}));
    for (const char* name : {"two", "none"}) {
        EXPECT_FALSE(Tr(name).gameObject()->GetComponent<engine::LineRenderer>()) << name;
        EXPECT_FALSE(MotionOf<Rotater>(name)->haveLine()) << name;
    }
    for (const char* name : {"rope", "byObj"}) {
        auto line = Tr(name).gameObject()->GetComponent<engine::LineRenderer>();
        ASSERT_TRUE(line) << name;
        EXPECT_EQ(line.Get(), MotionOf<Rotater>(name)->liner());
        EXPECT_EQ(line->startColor, Rotater::kLineColor);
        EXPECT_EQ(line->endColor, Rotater::kLineColor);
        EXPECT_FLOAT_EQ(line->startWidth, 0.05f);
        EXPECT_FLOAT_EQ(line->endWidth, 0.05f);
        EXPECT_TRUE(line->useWorldSpace);
        ASSERT_EQ(line->positionCount(), 2) << name;
    }
    Frames(20);
    auto line = Tr("rope").gameObject()->GetComponent<engine::LineRenderer>();
    // Point 0 must equal the position after the latest move, so the line has to be updated after
    // the object turns within a frame, not before.
    EXPECT_EQ(line->GetPosition(0), Pos("rope"));
    EXPECT_EQ(line->GetPosition(1), engine::Vec3(1, 1, 0));
    EXPECT_EQ(From(Saved("rope"), "rot_line"), "rot_line:1|rot_cachr:1,1|anima_tp:0");
    EXPECT_EQ(Tr("byObj").gameObject()->GetComponent<engine::LineRenderer>()->GetPosition(1),
              engine::Vec3(3, 1, 0));

    MotionOf<Rotater>("rope")->RemoveData();
    EXPECT_FALSE(Tr("rope").gameObject()->GetComponent<engine::LineRenderer>()) << "removed at once";
    EXPECT_EQ(MotionOf<Rotater>("rope")->liner(), nullptr);
    // The Rotater keeps running after its line is gone, so its update must cope with a null line
    // and must not create a new one.
    Frames(2); // turning on without a line
    EXPECT_FALSE(Tr("rope").gameObject()->GetComponent<engine::LineRenderer>());
}

TEST_F(RotaterTest, InTheEditingToolTheRopeGetsAPlainAdditiveMaterial) {
    engine::Ref<engine::GameObject> made;
    auto data = std::make_shared<ChapterData>(Placed(EOT_Stone, "edited", {0, -1}, "rot_mt:1|rot_line:1"));
    BaseObject::CreateNew(
        data, &chapter->gameObject()->transform(), [&](engine::Ref<engine::GameObject> go) { made = go; },
        "editimg");
    // No frame has run yet, so the creation callback must already have been called by the time
    // CreateNew returns.
    ASSERT_TRUE(made);
    auto obj = made->GetComponent<BaseObject>();
    ASSERT_TRUE(obj->isediting());
    // No chapter load drives this object, so both loading steps are called by hand, in this order;
    // the rope is looked for only after the second.
    obj->Load(nullptr);
    obj->DoLoadEnd(&chapter->gameObject()->transform());
    auto line = made->GetComponent<engine::LineRenderer>();
    ASSERT_TRUE(line);
    ASSERT_TRUE(line->sharedMaterial());
    EXPECT_EQ(line->sharedMaterial()->blend, engine::BlendMode::Additive);
}

TEST_F(RotaterTest, BadTypesAndTimesAreReportedAndDoNotTurn) {
    ASSERT_TRUE(Load({Placed(EOT_Stone, "type9", {0, -1}, "rot_mt:9"),
                      Placed(EOT_Stone, "time0", {0, -1}, "rot_mt:1|rot_time:0"),
                      Placed(EOT_Stone, "swing0", {0, -1}, "rot_mt:4|rot_time:0"),
                      Placed(EOT_Stone, "onAnchor", {0, 0}, "rot_mt:4|rot_time:1"),
                      Placed(EOT_Stone, "at5", {0, -1}, "rot_mt:1|rot_time:2|rot_at:5", 10)}));
    EXPECT_TRUE(ErrorMentions("'type9'", "rot_mt 9"));
    EXPECT_TRUE(ErrorMentions("'time0'", "rot_time 0"));
    EXPECT_TRUE(ErrorMentions("'at5'", "rot_at 5"));
    Frames(30);
    for (const char* name : {"type9", "time0", "swing0"}) {
        EXPECT_NEAR(Pos(name).x, 0, 1e-6) << name;
        EXPECT_NEAR(Pos(name).y, -1, 1e-6) << name;
    }
    // The object lies on its anchor, so the arm has length 0 and gives no direction; the exact
    // comparison would also fail if a coordinate became NaN.
    EXPECT_EQ(Pos("onAnchor"), engine::Vec3(0, 0, 0));
    EXPECT_NEAR(XAxis(Tr("at5")).x, std::cos(10 * engine::kDeg2Rad), 1e-4) << "any other angle type keeps it";
    EXPECT_NEAR(Pos("at5").x, -1, 1e-3);
}

TEST_F(RotaterTest, ASpinningKinematicPlankTurnsItsBodyAndStrikesWithItsArmsSpeed) {
    // Anchored on itself: it stays in place and spins with its arm of length 0. The ball above
    // its left arm is met by the rising arm.
    ASSERT_TRUE(Load({Placed(EOT_Block, "paddle", {0, 0}, "rot_mt:1|rot_time:2|rot_at:1|rot_cachr:0,0"),
                      Placed(EOT_Ball, "ball", {-1.5f, 1.5f}, "")}));
    auto body = Tr("paddle").gameObject()->GetComponent<engine::Rigidbody2D>();
    ASSERT_TRUE(body);
    auto ball = Obj<Ball>("ball");
    auto ballBody = Tr("ball").gameObject()->GetComponent<engine::Rigidbody2D>();
    int hitFrame = -1;
    for (int i = 0; i < 45; ++i) {
        Frame();
        EXPECT_EQ(Pos("paddle"), engine::Vec3(0, 0, 0));
        // The body's angle after a step is the transform's, give or take the frames since.
        const float shown = Tr("paddle").eulerAngles().z;
        // Wraps the difference into -180 to 180, so angles on either side of a full turn compare
        // as close: body 2 and shown 357 give 545, then 185, then 5. The added 720 keeps the
        // dividend positive, since fmod takes the sign of its first argument.
        const float diff = std::fmod(body->rotation() - shown + 720.0f + 180.0f, 360.0f) - 180.0f;
        // Allows two frames of turning at 3 degrees each.
        EXPECT_NEAR(diff, 0, 2 * 3.0f + 1e-2) << "frame " << i;
        // Keeps only the first frame with a hit; -1 means none so far.
        if (hitFrame < 0 && !ball->hits.empty()) hitFrame = i;
        // Struck by the arm coming up under it at its own speed there (pi per second times about
        // 1.8 units): thrown upwards, where a placement would only have stopped its fall.
        if (hitFrame >= 0 && i == hitFrame + 3) {
            EXPECT_GT(ballBody->velocity().y, 2.0f);
        }
    }
    // Fails as well when no hit came at all, in which case the velocity check in the loop was
    // never reached.
    ASSERT_GE(hitFrame, 5) << "met after the arm had turned for a while";
    // A hit by frame 39 also leaves room for the velocity check three frames later, inside the 45
    // frames of the loop.
    EXPECT_LT(hitFrame, 40);
}

} // namespace
} // namespace motiontest
