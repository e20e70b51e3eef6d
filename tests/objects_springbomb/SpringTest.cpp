/*
 * Checks a spring piece by playing chapters built from records: the push it builds up, its wooden
 * and glass latches, presses, the list of pieces it launches, saving, and a template that lacks a
 * child. A test loads a spring, with or without a ball above it, waits until it is armed, then
 * compresses and releases it by script or by direct calls. ReleaseForce starts a release that runs
 * over later physics steps, so results such as lastPush and lastSteps are read after UntilRest.
 * Ball speeds come from the velocity samples the Block keeps, with an index taken beforehand to
 * leave out earlier movement.
 */
#include "tests/objects_springbomb/PieceWorld.h"

#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/render/SpriteRenderer.h"
#include "src/level_records/enObjType.h"
#include "src/objects/GlassHead.h"
#include "src/objects/MyDestructon.h"
#include "src/objects/Spring.h"

namespace springbombtest {
namespace {

// The spring stands at (0, -2); at rest its head's top (where pieces rest) is at y -1.25 and
// fully compressed at -1.85.
constexpr float kSpringY = -2.0f;
// -2 + 0.75 = -1.25, half of the 1.5 high collider above the spring's own position.
constexpr float kRestTop = kSpringY + 0.75f;
constexpr float kBallR = 0.3f;
const engine::Vec2 kCoil{0, kSpringY - 0.3f};

class SpringTest : public PieceWorld {
protected:
    // The shape picks the variant under test: 0 has no latch, 1 the wooden one, 2 the glass one. A
    // ball is added when ballY is a number; NAN stands for no ball because any real height, 0
    // included, is a valid position. The result can be null after a failed load, so callers assert
    // it before use.
    engine::Ref<Spring> LoadSpring(int shape, const std::string& params = "", float ballY = NAN) {
        std::vector<ChapterData> recs{Rec(EOT_Spring, "spring", 0, kSpringY, params, shape)};
        if (!std::isnan(ballY)) recs.push_back(Rec(EOT_Block, "ball", 0, ballY));
        EXPECT_TRUE(LoadChapter(recs));
        auto spring = Obj<Spring>("spring");
        EXPECT_TRUE(spring);
        if (!spring) return spring;
        // Pictures arrive some frames after the load, and the scale, collider and latch are
        // checked on an armed spring. Without this wait the tests would read a half set up piece.
        EXPECT_TRUE(RunUntil([&] { return spring->isArmed(); }))
            << "pictures arrive and the spring is set up";
        return spring;
    }
    float HeadY(const Spring& s) const { return s._tsHead->localPosition().y; }
    engine::BoxCollider2D& Box(const Spring& s) const {
        return *s.gameObject()->GetComponent<engine::BoxCollider2D>();
    }
    // Frames until the spring is back at rest after a release.
    bool UntilRest(const Spring& s) {
        // This is true at once when no release is running, so call it after the release has begun;
        // otherwise it proves nothing.
        return RunUntil([&] { return !s.isReleasing(); });
    }
    // The largest upward speed the ball had at any physics step from `from` on.
    float TopSpeed(const Block& b, size_t from = 0) const {
        // The start value lies below any real speed, so a ball that only falls still yields its
        // own negative maximum. With no samples from the given index on, the result stays -1e9.
        float best = -1e9f;
        for (size_t i = from; i < b.velocities.size(); ++i)
            best = std::max(best, b.velocities[i].y);
        return best;
    }
};

TEST_F(SpringTest, ReleasesAccumulateThePushOverThePhysicsSteps) {
    // The lengths run from just above the starting scale to beyond rest: 0.4 ends at 1.4 and 0.7
    // at 1.2, an overshoot of two thirds of the compression (0.6 gives 0.4, 0.3 gives 0.2). Both
    // cases pass through the same fractions of their way, for example 0.03 after the first step:
    // 0.4 + 0.03 × 1.0 = 0.43 and 0.7 + 0.03 × 0.5 = 0.715.
    struct Case {
        float s;                    // body y-scale when released
        int steps;                  // physics steps of the release
        float push;                 // the accumulated push
        std::vector<float> lengths; // shown per step
    } cases[] = {
        {0.4f, 6, 528.19f, {0.43f, 0.5191f, 0.6637f, 0.8569f, 1.0884f, 1.4f}},
        {0.7f, 6, 361.62f, {0.715f, 0.7596f, 0.8319f, 0.9284f, 1.0442f, 1.2f}},
        {1.0f, 1, 24.0f, {1.0f}},
    };
    auto spring = LoadSpring(0);
    ASSERT_TRUE(spring);
    for (const Case& c : cases) {
        // Setting the body scale by hand gives an exact compression without holding a press for
        // many frames. ReleaseForce takes its starting length from this scale.
        spring->_tsBody->setLocalScale({1, c.s, 1});
        const float headBefore = HeadY(*spring);
        spring->ReleaseForce();
        EXPECT_TRUE(spring->isReleasing());
        if (c.s == 1.0f) {
            Frames(1);
            EXPECT_FLOAT_EQ(HeadY(*spring), headBefore)
                << "a release without compression does not move the body";
        }
        // One spring serves all cases, so each release has to end before the next scale is set.
        ASSERT_TRUE(UntilRest(*spring)) << c.s;
        EXPECT_EQ(spring->lastSteps(), c.steps) << c.s;
        EXPECT_NEAR(spring->lastPush(), c.push, 0.05f) << c.s;
        // The sizes are asserted first because the loop below indexes lastLengths by the expected
        // count.
        ASSERT_EQ(spring->lastLengths().size(), c.lengths.size()) << c.s;
        for (size_t i = 0; i < c.lengths.size(); ++i)
            EXPECT_NEAR(spring->lastLengths()[i], c.lengths[i], 0.005f) << c.s << " step " << i;
        EXPECT_FLOAT_EQ(spring->bodyScale(), 1.0f) << "back at rest";
    }
}

TEST_F(SpringTest, WoodenLatchHoldsItCompressedUntilATapAndItFiresOnce) {
    // The ball's centre starts at -1.25 - 0.6 + 0.3 + 0.02 = -1.53, a gap of 0.02 above the
    // compressed head, so it settles without a noticeable strike.
    auto spring = LoadSpring(1, "", kRestTop - 0.6f + kBallR + 0.02f);
    ASSERT_TRUE(spring);
    auto ball = Obj<Block>("ball");
    const engine::Vec3 headRest = spring->_tsHead->localPosition();
    // Compressed: scale 0.4, the coil 0.6 lower at its top, the collider as short, the body reddened.
    EXPECT_FLOAT_EQ(spring->bodyScale(), 0.4f);
    EXPECT_NEAR(headRest.y, 0.62f - 0.6f, 1e-5f);
    // The height drops by 0.6 to 0.9 while the centre drops by half of that, 0.3. The lower edge
    // therefore stays at -0.3 - 0.45 = -0.75, and only the top of the spring moves.
    EXPECT_NEAR(Box(*spring).size().y, 1.5f - 0.6f, 1e-5f);
    EXPECT_NEAR(Box(*spring).offset().y, -0.3f, 1e-5f);
    auto tint = spring->_tsBody->gameObject()->GetComponent<engine::SpriteRenderer>()->color;
    EXPECT_NEAR(tint.g, 0.4f, 1e-5f);
    EXPECT_NEAR(tint.b, 0.4f, 1e-5f);
    Frames(30);
    ASSERT_EQ(spring->Recipients().size(), 1u) << "the ball rests on the head";

    Script({{0, "press", kCoil}, {30, "release", kCoil}});
    // 35 frames run past the release at frame 30, so both halves of the press have been handled
    // before the checks.
    Frames(35);
    EXPECT_FALSE(spring->isReleasing()) << "a latched spring ignores presses";
    EXPECT_FLOAT_EQ(spring->bodyScale(), 0.4f);

    // Samples from here on exclude the time in which the ball settled on the head.
    const size_t before = ball->velocities.size();
    Script({{0, "tapworld", kCoil}});
    // Eight frames catch the latch in the middle of shrinking: it still exists but is visibly
    // smaller. The next wait of 220 ms takes it past its end, which is what starts the release.
    Frames(8);
    ASSERT_TRUE(spring->latch());
    EXPECT_LT(spring->latch()->localScale().x, 0.8f) << "the latch shrinks away";
    EXPECT_FALSE(spring->isReleasing()) << "the release waits for the latch";
    RunMs(220);
    EXPECT_FALSE(spring->latch()) << "the latch is gone";
    ASSERT_TRUE(UntilRest(*spring));
    EXPECT_EQ(spring->lastSteps(), 6);
    EXPECT_NEAR(spring->lastPush(), 528.19f, 0.05f);
    // One step of the push: 528 N on 1 kg for 0.02 s, less a step of gravity.
    EXPECT_NEAR(TopSpeed(*ball, before), 528.19f * 0.02f - 9.81f * 0.02f, 0.35f);
    EXPECT_FLOAT_EQ(spring->bodyScale(), 1.0f);
    EXPECT_NEAR(HeadY(*spring), 0.62f, 1e-5f);

    // It fired once: no press handler, further taps do nothing.
    Script({{0, "tapworld", kCoil}, {10, "press", kCoil}, {40, "release", kCoil}});
    // The last scripted event is at frame 40, so ten more frames are left in which a second
    // release would show.
    Frames(50);
    EXPECT_FALSE(spring->isReleasing());
    EXPECT_FLOAT_EQ(spring->bodyScale(), 1.0f);
}

TEST_F(SpringTest, HoldingCompressesEverSlowerAndReleasingLaunchesTheBall) {
    auto spring = LoadSpring(0, "", kRestTop + kBallR + 0.02f);
    ASSERT_TRUE(spring);
    auto ball = Obj<Block>("ball");
    Frames(20);
    ASSERT_EQ(spring->Recipients().size(), 1u);
    const float head0 = HeadY(*spring);

    // The release is scripted for frame 200 and the loop below runs 199 frames, so every sampled
    // scale belongs to a press that is still held.
    Script({{0, "press", kCoil}, {200, "release", kCoil}});
    std::vector<float> scales;
    for (int i = 0; i < 199; ++i) {
        Frames(1);
        scales.push_back(spring->bodyScale());
    }
    EXPECT_TRUE(spring->isClick());
    // Each frame lowers it by less than the one before; it stops short of full compression.
    float lastDrop = 1;
    // Starting at 2 compares drops between sampled frames. The first lastDrop of 1 is larger than
    // any possible drop, so the first comparison passes; the 1e-7 allows for rounding when two
    // drops are almost equal.
    for (size_t i = 2; i < 60; ++i) {
        float drop = scales[i - 1] - scales[i];
        EXPECT_GT(drop, 0) << i;
        EXPECT_LT(drop, lastDrop + 1e-7f) << i;
        lastDrop = drop;
    }
    const float s = spring->bodyScale();
    EXPECT_GE(s, 0.4f);
    EXPECT_LT(s, 0.41f);
    // The body's scale counts one to one as height: at a scale of 0.405 the head sits 0.595 below
    // its rest position, and the collider is shorter by the same amount.
    EXPECT_NEAR(HeadY(*spring), head0 - (1 - s), 1e-4f) << "the head follows the top of the coil";
    EXPECT_NEAR(Box(*spring).size().y, 1.5f - (1 - s), 1e-4f);

    const size_t before = ball->velocities.size();
    // Two frames carry the script past its release event at frame 200.
    Frames(2);
    EXPECT_FALSE(spring->isClick());
    EXPECT_TRUE(spring->isReleasing());
    ASSERT_TRUE(UntilRest(*spring));
    EXPECT_EQ(spring->lastSteps(), 6);
    // The scale ends slightly above 0.4, so the push falls a little short of the 528.19 of a full
    // compression. That is why a range is checked here and not the exact value.
    EXPECT_GT(spring->lastPush(), 520.0f);
    EXPECT_LT(spring->lastPush(), 528.2f);
    EXPECT_NEAR(TopSpeed(*ball, before), spring->lastPush() * 0.02f - 9.81f * 0.02f, 0.35f);

    // After the recovery a tap (press and release without compressing) gives the least push.
    RunUntil([&] { return ball->gameObject()->transform().position().y < kRestTop + 1; }, 300);
    // The ball has been given up to 300 frames to come back down near the head, though it need not
    // be resting there. The push checked below does not depend on it.
    Script({{0, "tapworld", kCoil}});
    Frames(3);
    ASSERT_TRUE(UntilRest(*spring));
    EXPECT_EQ(spring->lastSteps(), 1);
    EXPECT_NEAR(spring->lastPush(), 24.0f, 1e-4f);
}

TEST_F(SpringTest, PressesThatDoNotStartOnTheSpringItselfDoNothing) {
    // This template replaces the default ball for this test. A static body keeps the stone at its
    // place below the spring, where a dynamic one would fall away before the press.
    templates["obj/Block"] = R"({"name":"Block","components":[{"type":"Block"},
        {"type":"Rigidbody2D","bodyType":"Static"},{"type":"BoxCollider2D","size":[0.6,0.6]}]})";
    std::vector<ChapterData> recs{Rec(EOT_Spring, "spring", 0, kSpringY),
                                  Rec(EOT_Block, "stone", 0, kSpringY - 1.3f)};
    ASSERT_TRUE(LoadChapter(recs));
    auto spring = Obj<Spring>("spring");
    ASSERT_TRUE(RunUntil([&] { return spring->isArmed(); }));
    struct Case {
        const char* what;
        engine::Vec2 at;
    } cases[] = {
        {"on a piece below it (the ray hits that piece first)", {0, kSpringY - 1.3f}},
        {"on the head's trigger above the plate (a child's collider)", {0, kRestTop + 0.2f}},
        {"beside it (the ray hits nothing)", {2, kSpringY}},
    };
    // None of the points may lead to compression, so the scale must still be exactly 1 after the
    // release. The 40 frames include the release at frame 30.
    for (const Case& c : cases) {
        Script({{0, "press", c.at}, {30, "release", c.at}});
        Frames(40);
        EXPECT_FALSE(spring->isReleasing()) << c.what;
        EXPECT_FLOAT_EQ(spring->bodyScale(), 1.0f) << c.what;
    }
}

TEST_F(SpringTest, OnlyPiecesStillOnTheHeadAreLaunched) {
    auto spring = LoadSpring(0, "", kRestTop + kBallR + 0.02f);
    ASSERT_TRUE(spring);
    auto ball = Obj<Block>("ball");
    Frames(20);
    ASSERT_EQ(spring->Recipients().size(), 1u);

    // A piece that left the head before the release ends gets nothing.
    ball->GetRigidbody()->setGravityScale(0);
    // With its gravity off and out of the head's reach, the ball keeps a speed of about zero. Any
    // push it received would then stand out in the samples taken below.
    ball->gameObject()->transform().setPosition({3, 0, 0});
    Frames(3);
    EXPECT_TRUE(spring->Recipients().empty()) << "it left the head's trigger";
    const size_t before = ball->velocities.size();
    spring->_tsBody->setLocalScale({1, 0.4f, 1});
    // The ball is unlisted at this point, so the release still runs its full course but has nobody
    // to launch.
    spring->ReleaseForce();
    ASSERT_TRUE(UntilRest(*spring));
    EXPECT_LT(std::fabs(TopSpeed(*ball, before)), 1e-4f);

    // Listing: pieces with a BaseObject and any rigid body, as often as they enter.
    auto deco = engine::GameObject::Create("deco");
    // This object has neither a BaseObject nor a rigid body, so the call leaves the list as it
    // was.
    spring->AddRecipient(deco.Get());
    EXPECT_TRUE(spring->Recipients().empty()) << "a decoration is not listed";
    // The list keeps duplicates: two entries make two listings, and one DelRecipient takes away
    // one of them. Entering and leaving must therefore stay paired for a piece to disappear from
    // the list.
    spring->AddRecipient(ball->gameObject());
    spring->AddRecipient(ball->gameObject());
    EXPECT_EQ(spring->Recipients().size(), 2u);
    spring->DelRecipient(ball->gameObject());
    EXPECT_EQ(spring->Recipients().size(), 1u) << "one listing removed";

    // A listed piece whose body is static takes the push without moving.
    ball->StaticRigidbody(engine::RigidbodyType2D::Static);
    // The ball is still listed once from the step above, so this release does reach it; the static
    // body is what keeps it in place.
    const engine::Vec3 at = ball->gameObject()->transform().position();
    spring->_tsBody->setLocalScale({1, 0.4f, 1});
    spring->ReleaseForce();
    ASSERT_TRUE(UntilRest(*spring));
    EXPECT_EQ(spring->Recipients().size(), 1u);
    EXPECT_NEAR(ball->gameObject()->transform().position().y, at.y, 1e-4f);
}

TEST_F(SpringTest, GlassLatchBreaksOnlyUnderAHardImpact) {
    // The latch's top is 0.02 above the compressed head: a ball let fall onto it strikes it.
    const float latchTop = kRestTop - 0.6f + 0.02f;
    // The ball's lower edge starts 1.8 above the latch, which gives about sqrt(2 × 9.81 × 1.8) =
    // 5.9 units per second on contact, above the limit of 5.
    auto spring = LoadSpring(2, "", latchTop + kBallR + 1.8f);
    ASSERT_TRUE(spring);
    auto ball = Obj<Block>("ball");
    ASSERT_TRUE(spring->latch());
    engine::GameObject* latch = spring->latch()->gameObject();
    EXPECT_TRUE(latch->GetComponent<GlassHead>());
    EXPECT_TRUE(latch->GetComponent<MyDestructon>());
    auto body = latch->GetComponent<engine::Rigidbody2D>();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->bodyType(), engine::RigidbodyType2D::Kinematic);
    EXPECT_NEAR(latch->GetComponent<engine::BoxCollider2D>()->size().x, 1.5f, 1e-4f)
        << "the latch collider takes the picture glass0";

    // Exactly 5 is not enough; a touch more is.
    engine::Collision2D hit;
    // The vector (3, -4) has a length of exactly 5, which tests the limit itself. The handler is
    // called directly because a simulated fall cannot hit that value precisely.
    hit.relativeVelocity = {3, -4};
    latch->GetComponent<GlassHead>()->OnCollisionEnter2D(hit);
    EXPECT_FALSE(spring->isReleasing());
    // A tap does not open a glass latch.
    Script({{0, "tapworld", kCoil}});
    // The ball is still falling during this wait. It has to end before the ball lands, or the
    // strike itself would start the release.
    Frames(30);
    EXPECT_FALSE(spring->isReleasing());
    EXPECT_TRUE(spring->latch());

    // The ball falls about 1.8 units and strikes the latch at about 6 units per second.
    ASSERT_TRUE(RunUntil([&] { return spring->isReleasing(); }, 120)) << "the strike shatters the latch";
    // The fragments are looked up as soon as the release is seen, while the latch object is given
    // one more frame to go.
    EXPECT_FALSE(engine::GameObject::FindGameObjectsWithTag("destpiece").empty()) << "fragments are made";
    Frames(1);
    EXPECT_FALSE(spring->latch()) << "the latch object is gone";
    ASSERT_TRUE(UntilRest(*spring));
    EXPECT_NEAR(spring->lastPush(), 528.19f, 0.05f);
    // No start index is needed: until the launch the ball only falls, so its largest upward speed
    // comes from the push.
    EXPECT_GT(TopSpeed(*ball), 5.0f) << "the ball is launched";
}

TEST_F(SpringTest, SlowImpactLeavesTheGlassLatch) {
    const float latchTop = kRestTop - 0.6f + 0.02f;
    // A fall of 0.5 gives about sqrt(2 × 9.81 × 0.5) = 3.1 units per second, below the limit of 5.
    auto spring = LoadSpring(2, "", latchTop + kBallR + 0.5f); // about 3 units per second
    ASSERT_TRUE(spring);
    Frames(60);
    EXPECT_TRUE(spring->latch());
    EXPECT_FALSE(spring->isReleasing());
    EXPECT_FLOAT_EQ(spring->bodyScale(), 0.4f);
}

TEST_F(SpringTest, SavesItsPushSettingsAndReadsThem) {
    auto spring = LoadSpring(0, "sp_maxF:2|sp_mixF:0.5");
    ASSERT_TRUE(spring);
    EXPECT_FLOAT_EQ(spring->_fMaxForce, 2.0f);
    EXPECT_FLOAT_EQ(spring->_fMinForce, 0.5f);
    // The release starts uncompressed, so the minimum setting decides the push: 2 × 0.5 × 100 =
    // 100. With the default settings the same release takes one step and gives 24.
    spring->ReleaseForce();
    ASSERT_TRUE(UntilRest(*spring));
    EXPECT_NEAR(spring->lastPush(), 100.0f, 1e-3f) << "two steps of sp_mixF × 100";
    auto rec = spring->GetData();
    ASSERT_TRUE(rec);
    // rfind with position 0 can match only at the start, so this is a prefix test. Parameters
    // saved after colly may change without breaking it.
    EXPECT_EQ(rec->szParams.rfind("sp_maxF:2|sp_mixF:0.5|colltype:1|collw:1.1|colly:1.5|", 0), 0u)
        << rec->szParams;
}

TEST_F(SpringTest, MissingPicturesLeaveItInert) {
    // A spring whose body child is missing cannot fire; it says so and nothing breaks.
    templates["obj/Spring"] = R"({"name":"Spring","components":[{"type":"Spring"},
        {"type":"BoxCollider2D","size":[1.1,1.5]}],
        "children":[{"name":"head","components":[{"type":"SpriteRenderer"}],
                     "children":[{"name":"type","components":[{"type":"SpriteRenderer"}]}]}]})";
    // The chapter is loaded directly because LoadSpring expects the spring to become armed, which
    // must not happen here.
    ASSERT_TRUE(LoadChapter({Rec(EOT_Spring, "spring", 0, kSpringY)}));
    auto spring = Obj<Spring>("spring");
    ASSERT_TRUE(spring);
    Frames(30);
    EXPECT_FALSE(spring->isArmed());
    EXPECT_TRUE(ErrorMentions("has no child body"));
    // The release is asked for on purpose while the spring is unarmed; the call has to return
    // without starting anything.
    spring->ReleaseForce();
    Frames(5);
    EXPECT_FALSE(spring->isReleasing());
}

} // namespace
} // namespace springbombtest
