/*
 * Drops balls and other pieces into aims in a loaded chapter and checks what follows: an arrival
 * and a win, a loss, or nothing. Each test builds a config from records, whose parameter strings
 * set up the piece under test, loads it, fetches the pieces by record name and then steps frames.
 * Outcomes are read from state the fixture shares, such as the windows in app->opened and the
 * chapter's arrival count. Loops that load several configs close the chapter and let a frame pass
 * before the next load, so that pieces of one case are gone before the next is judged.
 */
#include "tests/objects_ballaim/BallAimFixture.h"

#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "src/objects/Aim.h"
#include "src/objects/Ball.h"

namespace ballaimtest {
namespace {

using BallAim = BallAimFixture;

// A piece that is neither a ball nor a coin, falling freely.
class Crate : public BaseObject {
public:
    BP_TYPE_NAME("TestCrate")
};

// A ball arrives when its number equals the aim's or when either number is 0, so 0 acts as a
// wildcard on both sides: 2 into 0 and 0 into 3 arrive, while 2 into 3 is the one losing pair
// here.
TEST_F(BallAim, MatchingNumbersArriveAndOthersLose) {
    struct Case {
        int ball, aim;
        bool arrives;
    } cases[] = {{2, 2, true}, {2, 0, true}, {0, 3, true}, {0, 0, true}, {2, 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("ball " + std::to_string(c.ball) + " into aim " + std::to_string(c.aim));
        chapter->CloseCh();
        Frames(1);
        // The list of opened windows outlives a chapter, so the window of the previous case has to
        // be dropped or it would end the wait below at once.
        app->opened.clear();
        auto cfg = MakeCfg({Rec(EOT_Aim, "aim", 0, 0, "aimNum:" + std::to_string(c.aim)),
                            Rec(EOT_Ball, "ball", 0, 1.5f, "ballNum:" + std::to_string(c.ball))});
        ASSERT_TRUE(LoadAndWait(cfg));
        auto ball = Obj<Ball>("ball");
        auto aim = Obj<Aim>("aim");
        ASSERT_TRUE(ball && aim);
        EXPECT_EQ(ball->GetNum(), c.ball);
        EXPECT_EQ(aim->GetNum(), c.aim);

        // Either signal ends the wait: a counted arrival or an opened window. Asserting on it
        // first keeps a ball that never made contact apart from one that was judged wrongly.
        const bool decided =
            FramesUntil([&] { return chapter->SucessCount() > 0 || !app->opened.empty(); }, 120);
        ASSERT_TRUE(decided) << "the ball never reached the aim";
        if (!c.arrives) {
            ASSERT_EQ(app->opened.size(), 1u);
            EXPECT_EQ(app->opened[0].name, "UIFail");
            EXPECT_FLOAT_EQ(app->opened[0].fade, 0.5f);
            EXPECT_EQ(chapter->SucessCount(), 0);
            // A win window follows an arrival by 1000 ms, so 1100 ms is long enough for a wrongly
            // scheduled one to show up, and for a second loss window too.
            RunMs(1100);
            EXPECT_EQ(OpenedCount("UISucess"), 0);
            EXPECT_EQ(OpenedCount("UIFail"), 1) << "a lost ball loses the chapter once";
            EXPECT_TRUE(SoundPlayed("fail"));
            continue;
        }
        // The arrival is counted once the effect is in place: the ball then sits, static, in the aim.
        EXPECT_EQ(chapter->SucessCount(), 1);
        // The arrival is counted well before its window opens; seeing no window here proves that
        // the delay measured below starts from this point.
        EXPECT_TRUE(app->opened.empty());
        EXPECT_EQ(ball->gameObject()->parent(), aim->gameObject()) << "the ball is kept by the aim";
        EXPECT_EQ(ball->GetRigidbody()->bodyType(), engine::RigidbodyType2D::Static);
        engine::GameObject* pfx = ball->gameObject()->Find("sucessPfx");
        ASSERT_TRUE(pfx) << "the arrival effect is placed under the ball";
        EXPECT_TRUE(pfx->GetComponent<engine::ParticleSystem>());
        // Position and frame number are taken at the moment of arrival, as the base for the two
        // checks after the wait.
        const engine::Vec3 at = ball->gameObject()->transform().position();
        const int64_t arrived = engine::Time::frameCount();
        // The limit of 70 frames leaves room above the expected 60, so a late window is reported
        // by the frame check with its real distance, not just as absent.
        FramesUntil([&] { return !app->opened.empty(); }, 70);
        ASSERT_EQ(app->opened.size(), 1u);
        EXPECT_EQ(app->opened[0].name, "UISucess");
        // A frame lasts 1/60 s, so 1000 ms is 60 frames; one frame either way is allowed for
        // rounding.
        EXPECT_NEAR(static_cast<double>(app->opened[0].frame - arrived), 60.0, 1.0)
            << "1000 ms after the arrival";
        EXPECT_NEAR(glm::length(ball->gameObject()->transform().position() - at), 0.0f, 1e-4f)
            << "an arrived ball does not move";
        EXPECT_TRUE(SoundPlayed("win"));
    }
    EXPECT_TRUE(errors.empty()) << AllErrors();
}

// The ballfail flag excuses a ball that falls out, not one that enters the wrong aim: ball 2 in
// aim 3 loses although the flag is set, and the ball stays in the chapter.
TEST_F(BallAim, WrongAimLosesEvenAnExpendableBall) {
    auto cfg = MakeCfg(
        {Rec(EOT_Aim, "aim", 0, 0, "aimNum:3"), Rec(EOT_Ball, "ball", 0, 1.5f, "ballNum:2|ballfail:1")});
    ASSERT_TRUE(LoadAndWait(cfg));
    ASSERT_TRUE(FramesUntil([&] { return !app->opened.empty(); }, 120));
    EXPECT_EQ(app->opened[0].name, "UIFail");
    EXPECT_TRUE(Obj<Ball>("ball")) << "a wrong aim does not remove the ball";
}

// Calls the contact handler directly, so that the second contact falls for certain into the gap
// between the first contact and its counting.
TEST_F(BallAim, BallThatBouncesOutAndInArrivesOnce) {
    // The second aim, out of the ball's way at x 5, keeps the chapter unfinished after one
    // arrival. With a single aim a win window would open and a double count could not be told from
    // a proper win.
    auto cfg =
        MakeCfg({Rec(EOT_Aim, "aim", 0, 0), Rec(EOT_Aim, "aim2", 5, 0), Rec(EOT_Ball, "ball", 0, 1.5f)});
    ASSERT_TRUE(LoadAndWait(cfg));
    auto ball = Obj<Ball>("ball");
    auto aim = Obj<Aim>("aim");
    // Two contacts before the first arrival has been counted: the second one is not an arrival.
    chapter->onSucess(*aim, *ball);
    chapter->onSucess(*aim, *ball);
    ASSERT_TRUE(FramesUntil([&] { return chapter->SucessCount() > 0; }, 30));
    // A win would open its window 60 frames after the count, so 80 frames show that none is
    // coming.
    Frames(80);
    EXPECT_EQ(chapter->SucessCount(), 1);
    EXPECT_TRUE(app->opened.empty()) << "one ball cannot fill two aims";
}

// Runs the same fall twice, changing just the ballfail flag: without it the chapter is lost and
// the ball remains, with it the ball is removed and play goes on.
TEST_F(BallAim, FallingOutLosesUnlessTheBallIsExpendable) {
    // The fall-out line lies 5.5 below the view (orthographic size 9.6): a ball at -9.5 falls into it.
    for (bool expendable : {false, true}) {
        SCOPED_TRACE(expendable ? "ballfail 1" : "ballfail 0");
        chapter->CloseCh();
        Frames(1);
        app->opened.clear();
        // The keeper ball has rigGs 0 and starts far above the line, so it must survive both
        // cases. It also means that the expendable ball is not the last one in the chapter when it
        // goes.
        auto cfg = MakeCfg({Rec(EOT_Ball, "ball", 0, -9.5f, expendable ? "ballfail:1" : ""),
                            Rec(EOT_Ball, "keeper", 3, 0, "rigGs:0")});
        ASSERT_TRUE(LoadAndWait(cfg));
        auto ball = Obj<Ball>("ball");
        ASSERT_TRUE(ball);
        EXPECT_EQ(ball->IsNoFail(), expendable);
        // The reference tests false once its object is destroyed, so this wait ends on a removal
        // as well as on an opened window.
        FramesUntil([&] { return !ball || !app->opened.empty(); }, 120);
        if (expendable) {
            EXPECT_FALSE(ball) << "an expendable ball is only removed";
            // Half a second more, in case a loss is reported some frames after the removal.
            Frames(30);
            EXPECT_TRUE(app->opened.empty());
            EXPECT_EQ(chapter->GetAllObj().size(), 2u) << "its entry stays in the chapter's list";
        } else {
            ASSERT_EQ(app->opened.size(), 1u);
            EXPECT_EQ(app->opened[0].name, "UIFail");
            EXPECT_TRUE(ball);
        }
        EXPECT_TRUE(Obj<Ball>("keeper"));
    }
}

// With aimHO set, an aim deactivates a piece that is not a ball when it drops in, but leaves coins
// alone; without it both fall through untouched. Neither case may open a window.
TEST_F(BallAim, HidingAimSwallowsOtherPiecesButNotCoins) {
    for (bool hiding : {true, false}) {
        SCOPED_TRACE(hiding ? "aimHO 1" : "aimHO 0");
        chapter->CloseCh();
        Frames(1);
        auto cfg =
            MakeCfg({Rec(EOT_Aim, "aim", 0, 0, hiding ? "aimHO:1" : ""), Rec(EOT_Bonus, "coin", 3, 1.5f)});
        ASSERT_TRUE(LoadAndWait(cfg));
        EXPECT_EQ(Obj<Aim>("aim")->IsHideObj(), hiding);

        // A crate, and the coin made to fall, both drop into the aim.
        auto crateGo = engine::GameObject::Create("crate", &chapter->gameObject()->transform());
        crateGo->transform().setPosition({0, 1.5f, 0});
        crateGo->AddComponent<Crate>();
        crateGo->AddComponent<engine::Rigidbody2D>();
        crateGo->AddComponent<engine::BoxCollider2D>()->setSize({0.4f, 0.4f});
        auto coin = Obj<BaseObject>("coin");
        // The coin was loaded at x 3, away from the aim, and is now lifted above the crate at 2.5,
        // so the two reach the aim one after the other.
        coin->gameObject()->transform().setPosition({0, 2.5f, 0});
        coin->gameObject()->AddComponent<engine::Rigidbody2D>();
        // Two triggers never touch: the falling coin is made solid so that the aim sees it.
        coin->gameObject()->GetComponent<engine::CircleCollider2D>()->setIsTrigger(false);

        // One second has to be enough for the coin to drop more than 2.5 units, since it is
        // expected below the aim's centre at y 0.
        Frames(60);
        EXPECT_EQ(crateGo->activeSelf(), !hiding);
        EXPECT_TRUE(coin->gameObject()->activeSelf()) << "coins are never hidden";
        EXPECT_LT(coin->gameObject()->transform().position().y, 0.0f) << "the coin fell through the aim";
        EXPECT_TRUE(app->opened.empty());
    }
}

// Shapes 1 and 3 turn the aim by 180 degrees about y, which would also swap its front and back and
// show the number reversed. The children are adjusted to cancel this.
TEST_F(BallAim, MirroredAimKeepsLayersAndNumberReadable) {
    // The y values are local turns in degrees and the z values local depths. Under the half turn
    // local z changes sign in the world: the number's local 1 ends up 1 unit nearer the viewer,
    // just as -1 does on an unturned aim. Its own 180 degrees add up with the parent's to a full
    // turn, so it reads the right way round.
    struct Case {
        int shape;
        float y, numY, numZ, frontZ, backZ;
    } cases[] = {{0, 0, 0, -1, -0.1f, 0.1f}, {1, 180, 180, 1, 0.1f, -0.1f}, {3, 180, 180, 1, 0.1f, -0.1f}};
    for (const Case& c : cases) {
        SCOPED_TRACE("shape " + std::to_string(c.shape));
        chapter->CloseCh();
        Frames(1);
        ChapterData rec = Rec(EOT_Aim, "aim", 1, 2, "aimNum:4", c.shape);
        // A turn about z is added so that the mirroring is seen to combine with the record's
        // rotation and not to replace it.
        rec.fRotation = 30;
        ASSERT_TRUE(LoadAndWait(MakeCfg({rec})));
        Frames(5);
        auto aim = Obj<Aim>("aim");
        const engine::Transform& t = aim->gameObject()->transform();
        EXPECT_NEAR(t.localEulerAngles().y, c.y, 1e-3);
        EXPECT_NEAR(t.localEulerAngles().z, 30, 1e-3) << "the record's turn about z stays (seen mirrored)";
        engine::Transform* num = t.Find("num");
        ASSERT_TRUE(num);
        EXPECT_TRUE(num->gameObject()->activeSelf());
        EXPECT_NEAR(num->localEulerAngles().y, c.numY, 1e-3);
        EXPECT_NEAR(num->localPosition().z, c.numZ, 1e-6);
        // The viewer looks from negative z, so a smaller world z is nearer. The world checks hold
        // for mirrored and plain aims alike, whatever the local values are.
        EXPECT_LT(num->position().z, t.position().z) << "the number is nearest the viewer";
        EXPECT_NEAR(t.Find("front")->localPosition().z, c.frontZ, 1e-6);
        EXPECT_NEAR(t.Find("back")->localPosition().z, c.backZ, 1e-6);
        EXPECT_LT(t.Find("front")->position().z, t.position().z) << "the front layer is before the ball";
        EXPECT_GT(t.Find("back")->position().z, t.position().z) << "the back layer is behind it";
        auto numSprite = num->gameObject()->GetComponent<engine::SpriteRenderer>();
        ASSERT_TRUE(numSprite && numSprite->sprite());
        EXPECT_EQ(numSprite->sprite()->texture()->key(), "image/multiple/num1/num1_4");
        for (const char* layer : {"front", "back"}) {
            auto sr = t.Find(layer)->gameObject()->GetComponent<engine::SpriteRenderer>();
            ASSERT_TRUE(sr && sr->sprite()) << layer;
            EXPECT_EQ(sr->sprite()->texture()->key(),
                      std::string("image/Aim") + (layer[0] == 'f' ? "0" : "1"));
        }
    }
}

// Follows the number plate through loading, editing and rolling. A ball with number 0 keeps its
// num child but has it inactive, so the child can be found in either state.
TEST_F(BallAim, NumbersShowOnlyWhenSetAndOverlayStaysUpright) {
    auto cfg =
        MakeCfg({Rec(EOT_Ball, "plain", -2, 0, "rigGs:0"), Rec(EOT_Ball, "seven", 2, 0, "rigGs:0|ballNum:7"),
                 Rec(EOT_Ball, "big", 4, 0, "rigGs:0|ballNum:12")});
    ASSERT_TRUE(LoadAndWait(cfg));
    // Pictures are loaded through callbacks, so a few frames pass before the sprites are looked
    // at.
    Frames(5);
    auto plain = Obj<Ball>("plain");
    auto seven = Obj<Ball>("seven");
    EXPECT_FALSE(plain->gameObject()->Find("num")->activeSelf());
    engine::GameObject* num = seven->gameObject()->Find("num");
    ASSERT_TRUE(num->activeSelf());
    EXPECT_EQ(num->GetComponent<engine::SpriteRenderer>()->sprite()->texture()->key(),
              "image/multiple/num1/num1_7");
    // Digits exist for 1–9 only: a larger number is reported and shows nothing.
    EXPECT_FALSE(Obj<Ball>("big")->gameObject()->Find("num")->activeSelf());
    EXPECT_TRUE(ErrorMentions("multiple/num1/num1_12"));

    // The ball's own picture is the achievement level's, its material "ball".
    auto own = seven->gameObject()->GetComponent<engine::SpriteRenderer>();
    ASSERT_TRUE(own && own->sprite());
    EXPECT_EQ(own->sprite()->texture()->key(), "image/ball0");
    auto circle = seven->gameObject()->GetComponent<engine::CircleCollider2D>();
    ASSERT_TRUE(circle && circle->sharedMaterial());
    EXPECT_EQ(circle->sharedMaterial()->name(), "ball");

    // An edit of the number shows the new one; 0 takes the plate away.
    seven->SetNum(3);
    seven->onAttrChange();
    Frames(3);
    EXPECT_EQ(num->GetComponent<engine::SpriteRenderer>()->sprite()->texture()->key(),
              "image/multiple/num1/num1_3");
    auto plainNum = plain->gameObject()->Find("num");
    plain->SetNum(5);
    plain->onAttrChange();
    Frames(3);
    EXPECT_TRUE(plainNum->activeSelf());
    plain->SetNum(0);
    plain->onAttrChange();
    // No frame passes before this check: hiding the plate needs no picture and must take effect
    // within the call.
    EXPECT_FALSE(plainNum->activeSelf());

    auto expectUpright = [&](const char* when) {
        for (const char* child : {"img", "num"}) {
            engine::Vec3 e = seven->gameObject()->Find(child)->transform().eulerAngles();
            // Angles may come back just under 360, so they are shifted before the comparison:
            // 359.9995 + 0.5 wraps to 0.4995, and taking 0.5 off again gives -0.0005, which is
            // within the tolerance.
            EXPECT_NEAR(std::fmod(e.z + 0.5f, 360.0f) - 0.5f, 0.0f, 1e-3) << child << " upright " << when;
        }
    };
    seven->GetRigidbody()->setAngularVelocity(360);
    Frames(20);
    EXPECT_GT(std::abs(seven->gameObject()->transform().eulerAngles().z - 0.0f), 30.0f) << "the ball rolls";
    expectUpright("while the ball rolls");

    // Still again, the ball keeps them upright against code that turns them or the ball.
    seven->GetRigidbody()->setAngularVelocity(0);
    // The spin is stopped first, so that the corrections below cannot come from the rolling itself
    // and must be made for a ball at rest.
    Frames(3);
    seven->gameObject()->Find("img")->transform().setLocalEulerAngles({0, 0, 40});
    // A single frame is allowed, so the correction has to happen in the very next update.
    Frames(1);
    expectUpright("after the overlay was turned");
    seven->gameObject()->transform().setLocalEulerAngles({0, 0, 75});
    Frames(1);
    expectUpright("after the ball was turned");
}

// Pairs a ball and an aim that have their parameters set with plain ones, then reads back the
// saved strings. A key must be written for the first and left out for the second.
TEST_F(BallAim, SavingWritesOnlyWhatDiffersFromTheDefaults) {
    auto cfg = MakeCfg({Rec(EOT_Ball, "b", 0, 0, "rigGs:0|ballNum:3|ballfail:1"),
                        Rec(EOT_Ball, "b0", 2, 0, "rigGs:0"), Rec(EOT_Aim, "a", 4, 0, "aimNum:5|aimHO:1"),
                        Rec(EOT_Aim, "a0", 6, 0)});
    ASSERT_TRUE(LoadAndWait(cfg));
    // Parses the saved string back into a map, so the checks depend on keys and values and not on
    // their order in the string.
    auto params = [&](const char* name) {
        auto data = Obj<BaseObject>(name)->GetData();
        return data ? ParamMap::Parse(data->szParams) : ParamMap();
    };
    ParamMap b = params("b"), b0 = params("b0"), a = params("a"), a0 = params("a0");
    EXPECT_EQ(*b.Find("ballNum"), "3");
    EXPECT_EQ(*b.Find("ballfail"), "1");
    EXPECT_FALSE(b0.Has("ballNum"));
    EXPECT_FALSE(b0.Has("ballfail"));
    EXPECT_TRUE(b0.Has("colltype")) << "the base's keys follow";
    EXPECT_EQ(*a.Find("aimNum"), "5");
    EXPECT_EQ(*a.Find("aimHO"), "1");
    EXPECT_FALSE(a0.Has("aimNum"));
    EXPECT_FALSE(a0.Has("aimHO"));
}

} // namespace
} // namespace ballaimtest
