/*
 * Plays bombs in a miniature scene and checks what an explosion does around it: a fading push on
 * bodies in range, a delayed chain to other bombs, broken glass, and an animation that outlives
 * the bomb. A case loads a chapter from records, fetches pieces by name, sets a bomb off through
 * scripted taps or doBomb(), then runs frames and reads the outcome. The ball's list of pushes is
 * the main evidence, with one entry per physics step in which a push acted. Frames last 1/60 s but
 * physics steps 0.02 s, so waits are counted in frames and push lengths in steps.
 */
#include "tests/objects_springbomb/PieceWorld.h"

#include "engine/physics/Rigidbody2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "src/level/MoveObject.h"
#include "src/level_records/enObjType.h"
#include "src/objects/Bomb.h"
#include "src/objects/Glass.h"

namespace springbombtest {
namespace {

// Everything floats: no gravity, so pushes are all that moves the pieces.
const std::string kFloat = "rigGs:0";

class BombTest : public PieceWorld {
protected:
    // Bombs at the given points, float unless params say otherwise.
    void DoubleTap(engine::Vec2 at, int gapFrames = 24) {
        // Frame numbers count from the next frame to run. With the default gap the second tap
        // comes 24 frames, or 0.4 s, after the first, which is close enough to pair; 36 frames is
        // not.
        Script({{0, "tapworld", at}, {gapFrames, "tapworld", at}});
    }
    // The explosion objects in the chapter (the animation's host is named after the folder).
    int Explosions() const {
        // Counts animations that are prepared but not yet playing too, because a bomb's host
        // object hangs under the chapter from the moment it is loaded. One unexploded bomb with
        // its animation ready therefore already gives 1.
        int n = 0;
        for (auto& child : chapter->gameObject()->children())
            if (child->name() == "bao1" && !child->IsDestroyed()) ++n;
        return n;
    }
};

TEST_F(BombTest, DoubleTapSetsItOffAndTheBlastPushFadesOverThePhysicsSteps) {
    ASSERT_TRUE(LoadChapter({Rec(EOT_Bomb, "bomb", 0, 0, kFloat), Rec(EOT_Block, "ball", 2, 0, kFloat)}));
    auto bomb = Obj<Bomb>("bomb");
    auto ball = Obj<Block>("ball");
    ASSERT_TRUE(bomb && ball);
    // The animation is loaded over several frames, so its frame count and parent can only be read
    // once isLoaded is set.
    ASSERT_TRUE(RunUntil([&] { return bomb->_seqAnima && bomb->_seqAnima->isLoaded; }))
        << "explosion prepared";
    EXPECT_EQ(bomb->_seqAnima->count(), 8) << "multiple/bao1 has eight frames";
    // The animation hangs under the chapter, not under the bomb, so that it can go on playing
    // after the bomb's own object is destroyed.
    EXPECT_EQ(bomb->_seqAnima->transform()->parent(), chapter->transform());
    EXPECT_EQ(bomb->_seqAnima->transform()->localScale(), engine::Vec3(2, 2, 0));

    // Two taps 0.6 s apart are two single taps.
    DoubleTap({0, 0}, 36);
    Frames(45);
    ASSERT_TRUE(bomb) << "two single taps";
    // Without this wait the second of the two slow taps could pair with the first tap of the next
    // double tap and set the bomb off too early.
    Frames(36); // the last single tap expires

    DoubleTap({0, 0});
    // The second tap is scripted for the 25th frame from here, so after 24 frames only one tap has
    // arrived.
    Frames(24);
    EXPECT_FALSE(bomb->isBombed);
    Frames(2);
    // A Ref turns false once its object is destroyed, so this tests that the bomb is gone, not
    // merely marked as exploded.
    ASSERT_FALSE(bomb) << "gone at the end of the frame in which it went off";
    ASSERT_EQ(Explosions(), 1);
    engine::GameObject* boom = nullptr;
    for (auto& child : chapter->gameObject()->children())
        if (child->name() == "bao1") boom = child.get();
    // The camera stands at z = -10, so a smaller z is nearer to it.
    EXPECT_NEAR(boom->transform().localPosition().z, -0.1f, 1e-5f) << "shown just in front of the bomb";
    EXPECT_TRUE(boom->GetComponent<libCommon::MySeqanima>()->isPlaying());

    // Ball 2 units away: 0.1 + 2.5 / 4.5 × 0.55 = 0.40556 → 40.56 along +x, then 0.92 of it
    // every further physics step until it is 0.1 or less.
    Frames(120);
    // Two seconds of frames give about 100 physics steps, enough for this push to die out after
    // 73. The list is therefore complete when it is summed and its last entry examined.
    ASSERT_GE(ball->pushes.size(), 3u);
    EXPECT_NEAR(ball->pushes[0].x, 40.556f, 0.01f);
    EXPECT_NEAR(ball->pushes[0].y, 0, 1e-4f);
    float sum = 0;
    for (size_t i = 0; i < ball->pushes.size(); ++i) {
        EXPECT_NEAR(ball->pushes[i].x, 40.556f * std::pow(0.92f, static_cast<float>(i)), 0.01f) << i;
        sum += ball->pushes[i].x;
    }
    // These three checks pin down where the push ends: the last one applied was still above 0.1,
    // and the next, 0.92 of it, would have been 0.1 or less.
    EXPECT_GT(ball->pushes.back().x * 0.92f, 0.0f);
    EXPECT_LE(ball->pushes.back().x * 0.92f, 0.1f) << "the last push left less than 0.1";
    EXPECT_GT(ball->pushes.back().x, 0.1f);
    // The ball has a mass of 1 and neither gravity nor drag, so its speed is the sum of all pushes
    // times the step of 0.02 s.
    EXPECT_NEAR(ball->GetRigidbody()->velocity().x, sum * 0.02f, 0.01f) << "every push acted for one step";

    RunMs(1000);
    EXPECT_EQ(Explosions(), 0) << "the explosion is removed after its second";
    // Tapping where the bomb was finds nothing.
    DoubleTap({0, 0}, 6);
    Frames(10);
    EXPECT_EQ(Explosions(), 0);
}

// The push is minPower plus (maxPower - minPower) × (1 - distance / brange), times 100. With
// brange 2, maxPower 1 and minPower 0.5 at distance 1 that is 0.5 + 0.5 × 0.5 = 0.75, so 75. At
// the exact edge minPower alone remains, which gives 10 with the defaults; just beyond it there is
// no push.
TEST_F(BombTest, BlastRangeAndPowerComeFromItsKeys) {
    struct Case {
        const char* params;
        float distance;
        float firstPush; // 0: none
        size_t steps;    // physics steps the push lasts
    } cases[] = {
        {"", 2.0f, 40.556f, 73},
        // At the edge: 10, 9.2, 8.464, … until it has shrunk to 0.1 or less.
        {"", 4.5f, 10.0f, 56},
        {"", 4.51f, 0, 0},
        {"|brange:2|maxPower:1|minPower:0.5", 1.0f, 75.0f, 80},
        {"|brange:2|maxPower:1|minPower:0.5", 2.5f, 0, 0},
        {"|maxPower:2", 0.0f, 0, 0}, // at the centre there is no direction to push along
    };
    for (const Case& c : cases) {
        // The cases reuse the names "bomb" and "ball", and Obj looks pieces up by name, so the
        // previous chapter is closed and a frame run before the next one loads.
        chapter->CloseCh();
        Frames(1);
        ASSERT_TRUE(LoadChapter(
            {Rec(EOT_Bomb, "bomb", 0, 0, kFloat + c.params), Rec(EOT_Block, "ball", 0, c.distance, kFloat)}));
        Obj<Bomb>("bomb")->doBomb();
        auto ball = Obj<Block>("ball");
        // 110 frames make about 91 physics steps, more than the longest push in the table (80), so
        // the exact count below cannot be cut short by the wait.
        Frames(110);
        ASSERT_EQ(ball->pushes.size(), c.steps) << c.params << " at " << c.distance;
        if (c.steps == 0) continue;
        float sum = 0;
        for (size_t i = 0; i < c.steps; ++i) {
            EXPECT_NEAR(ball->pushes[i].y, c.firstPush * std::pow(0.92f, static_cast<float>(i)), 1e-3f)
                << c.params << " at " << c.distance << ", step " << i;
            EXPECT_NEAR(ball->pushes[i].x, 0, 1e-4f);
            sum += ball->pushes[i].y;
        }
        EXPECT_NEAR(ball->GetRigidbody()->velocity().y, sum * 0.02f, 1e-3f) << "each push acts for one step";
    }
}

// The chain delay shrinks with distance: (1 - distance / range) × 500 ms, with the fraction
// dropped. At distance 3 this is 0.333 × 500 = 166 ms, at 2.25 it is 250 ms, and at no distance
// the full 500 ms. Two bombs inside the blast must survive it: "far" stands too far out to be set
// off, and "deaf" has the chain switched off by its blead key.
TEST_F(BombTest, NearBombsGoOffLaterTheFartherTheyStand) {
    ASSERT_TRUE(LoadChapter({
        Rec(EOT_Bomb, "a", 0, 0, kFloat),
        Rec(EOT_Bomb, "near", 3, 0, kFloat),    // 3 / 4.5 = 0.667: goes off after 166 ms
        Rec(EOT_Bomb, "far", -3.2f, 0, kFloat), // 0.711: only pushed
        Rec(EOT_Bomb, "deaf", 0, 2, kFloat + "|blead:0"),
    }));
    auto near = Obj<Bomb>("near"), far = Obj<Bomb>("far"), deaf = Obj<Bomb>("deaf");
    EXPECT_EQ(near->ChainDelayMs(3.0f), 166);
    EXPECT_EQ(near->ChainDelayMs(0.0f), 500);
    EXPECT_EQ(near->ChainDelayMs(2.25f), 250);
    EXPECT_FALSE(deaf->_isLead);

    Obj<Bomb>("a")->doBomb();
    // 150 ms is exactly 9 frames, the last whole frame before the delay of 166 ms is over; two
    // more frames pass it.
    RunMs(150);
    ASSERT_TRUE(near) << "not yet at 150 ms";
    EXPECT_FALSE(near->isBombed);
    Frames(2); // 183 ms
    EXPECT_FALSE(near) << "went off 166 ms after the first";
    RunMs(1000);
    ASSERT_TRUE(far && deaf);
    EXPECT_FALSE(far->isBombed);
    EXPECT_FALSE(deaf->isBombed);
    EXPECT_GT(glm::length(far->GetRigidbody()->velocity()), 0.1f) << "pushed only";
    EXPECT_GT(glm::length(deaf->GetRigidbody()->velocity()), 0.1f) << "pushed only";
}

// Each bomb lies in the other's range, so b's blast reaches back to a. The test guards against a
// second round: a bomb that has gone off must not be set off again, whether by a repeated call or
// by its neighbour.
TEST_F(BombTest, TwoBombsInReachOfEachOtherGoOffOnceEach) {
    ASSERT_TRUE(LoadChapter({Rec(EOT_Bomb, "a", 0, 0, kFloat), Rec(EOT_Bomb, "b", 1, 0, kFloat),
                             Rec(EOT_Block, "ball", 0, 3, kFloat)}));
    auto a = Obj<Bomb>("a"), b = Obj<Bomb>("b");
    auto ball = Obj<Block>("ball");
    ASSERT_TRUE(RunUntil([&] { return a->_seqAnima && b->_seqAnima; }));
    a->doBomb();
    a->doBomb(); // a second call changes nothing
    Frames(1);
    EXPECT_EQ(Explosions(), 2) << "a's explosion plays, b's waits";
    RunMs(400); // b: (1 − 1/4.5) × 500 = 388 ms
    EXPECT_FALSE(b);
    const size_t pushesAfterB = ball->pushes.size();
    RunMs(1100);
    // An empty queue of delayed events shows that no further explosion is waiting, which counting
    // the animations alone would not reveal.
    EXPECT_EQ(libCommon::DelayEvent::PendingCount(), 0u) << "b's blast set nobody off again";
    // The ball took a's push and then b's, which replaced what was left of a's.
    EXPECT_GT(pushesAfterB, 0u);
    EXPECT_EQ(Explosions(), 0);
}

TEST_F(BombTest, BlastBreaksGlassInRange) {
    ASSERT_TRUE(LoadChapter({Rec(EOT_Bomb, "bomb", 0, 0, kFloat), Rec(EOT_Glass, "pane", 2, 0),
                             Rec(EOT_Glass, "farpane", 6, 0)}));
    auto pane = Obj<Glass>("pane"), farPane = Obj<Glass>("farpane");
    ASSERT_TRUE(pane && farPane);
    Frames(10);
    Obj<Bomb>("bomb")->doBomb();
    // The glass is marked within the doBomb() call itself, before any frame runs; its object goes
    // only in the frames that follow. The pane at 6 lies outside the default range of 4.5.
    EXPECT_TRUE(pane->isDesting);
    EXPECT_FALSE(farPane->isDesting);
    Frames(2);
    EXPECT_FALSE(pane) << "the pane shattered";
    EXPECT_FALSE(engine::GameObject::FindGameObjectsWithTag("destpiece").empty());
}

TEST_F(BombTest, DraggableBombFollowsTheFingerAndStaysWhereItIsLeft) {
    ASSERT_TRUE(LoadChapter({Rec(EOT_Bomb, "fixed", -2, 0, "rigType:2"), Rec(EOT_Bomb, "drag", 2, 0, "", 1),
                             Rec(EOT_Block, "wall", 2, 2, "rigType:2")}));
    auto fixed = Obj<Bomb>("fixed"), drag = Obj<Bomb>("drag");
    // The draggable bomb is under physics from the start, so its position is read afresh below
    // before the finger is aimed at it.
    Frames(5);
    auto sprite = [](const Bomb& b) {
        auto sr = b.gameObject()->GetComponent<engine::SpriteRenderer>();
        return sr && sr->sprite() ? sr->sprite()->texture()->key() : std::string();
    };
    EXPECT_EQ(sprite(*fixed), "image/bomb");
    EXPECT_EQ(sprite(*drag), "image/bomb1");
    EXPECT_FALSE(fixed->gameObject()->GetComponent<MoveObject>()->enabled());
    EXPECT_TRUE(drag->gameObject()->GetComponent<MoveObject>()->enabled());
    EXPECT_FLOAT_EQ(fixed->GetRigidbody()->angularDrag(), 0.1f);
    EXPECT_FLOAT_EQ(drag->GetRigidbody()->angularDrag(), 5.0f);

    // The fixed bomb stays put under the finger.
    Script({{0, "press", {-2, -0.1f}}, {1, "move", {-1, 1}}, {2, "release", {-1, 1}}});
    Frames(4);
    EXPECT_NEAR(fixed->gameObject()->transform().position().x, -2, 1e-3f);

    // The draggable one follows the finger up over the wall and across, and is left where released.
    const engine::Vec3 grab = drag->gameObject()->transform().position();
    // The press lands 0.1 below the object's position because the bomb's circle collider is
    // centred there.
    std::vector<Step> steps{{0, "press", {grab.x, grab.y - 0.1f}}};
    for (int i = 1; i <= 30; ++i)
        steps.push_back({i, "move", {2, grab.y + (2 - grab.y) * i / 30.0f}}); // up to (2, 2)
    for (int i = 1; i <= 30; ++i)
        steps.push_back({30 + i, "move", {2 - i / 15.0f, 2}}); // left to (0, 2)
    steps.push_back({61, "release", {0, 2}});
    Script(steps);
    // The script's first step falls in the next frame, so 31 frames carry out steps 0 to 30 and
    // end with the finger at (2, 2).
    Frames(31);
    EXPECT_TRUE(drag->gameObject()->GetComponent<MoveObject>()->isClick);
    // Within 0.25 of the wall's centre the two circles (radius 0.285 and 0.3) overlap, so this
    // also shows that the wall does not hold a dragged bomb back.
    EXPECT_LT(glm::distance(engine::Vec2(drag->gameObject()->transform().position()), engine::Vec2(2, 2)),
              0.25f)
        << "over the wall it still follows the finger";
    Frames(31);
    EXPECT_FALSE(drag->gameObject()->GetComponent<MoveObject>()->isClick);
    const engine::Vec3 p = drag->gameObject()->transform().position();
    EXPECT_NEAR(p.x, 0, 0.05f);
    EXPECT_NEAR(p.y, 2, 0.05f);
    EXPECT_LT(glm::length(drag->GetRigidbody()->velocity()), 0.3f) << "no speed gathered while held";
    Frames(30);
    EXPECT_LT(drag->gameObject()->transform().position().y, 1.5f) << "under physics again: it falls";
}

TEST_F(BombTest, SavesAllFourSettings) {
    ASSERT_TRUE(LoadChapter({Rec(EOT_Bomb, "bomb", 0, 0, "brange:3|blead:0")}));
    auto rec = Obj<Bomb>("bomb")->GetData();
    // Searching with rfind from position 0 makes this a test of how the text starts, so keys saved
    // after collr do not matter. The two powers were not given in the record and are written out
    // with their defaults.
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->szParams.rfind("brange:3|maxPower:0.65|minPower:0.1|blead:0|colltype:2|collr:0.285|", 0),
              0u)
        << rec->szParams;
}

} // namespace
} // namespace springbombtest
