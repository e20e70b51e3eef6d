/*
 * Checks teleports in loaded chapters: numbering and colours, linking to a target, carrying a
 * piece across, and saving. A teleport with a target turns a dynamic piece static on entry,
 * shrinks it, moves it to the target and sets it free there after 1.2 s. The target remembers the
 * last piece sent to it in transMe and ignores that piece, which keeps linked pairs from passing
 * it back and forth. Most tests drop real pieces and follow the body type over time, while others
 * call the trigger or effect methods directly to fix one condition.
 */
#include "tests/objects_springbomb/PieceWorld.h"

#include "engine/anim/Animation.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "src/level_records/enObjType.h"
#include "src/objects/Teleport.h"

namespace springbombtest {
namespace {

constexpr float kAx = -3, kBx = 3;

class TeleportTest : public PieceWorld {
protected:
    // The effect the teleport loaded under itself.
    engine::GameObject* Pfx(Teleport& tp) {
        // The effect is loaded later than the teleport, and _to is set once it is in place. The
        // result of the wait is dropped, so callers check the returned pointer.
        RunUntil([&] { return static_cast<bool>(tp._to); }, 60);
        return tp.gameObject()->Find("transPfx");
    }
    // The named child and its particle system must exist, as neither lookup is checked. Assert the
    // effect itself before calling this.
    static engine::Color Part(engine::GameObject* pfx, const char* name) {
        return pfx->Find(name)->GetComponent<engine::ParticleSystem>()->startColor;
    }
    // The index counts from 0 while teleport ids count from 1, so id 3 belongs to Row(2). The
    // channels are taken over as they stand in the table, not divided by 255, and alpha is set to
    // 1.
    engine::Color Row(int index) const {
        const auto& r = (*colours)[index];
        return {static_cast<float>(r.colorR), static_cast<float>(r.colorG), static_cast<float>(r.colorB), 1};
    }
    engine::RigidbodyType2D TypeOf(const std::string& name) {
        return Obj<Block>(name)->GetRigidbody()->bodyType();
    }
    // Puts a piece at rest at a point (a placement keeps the velocity, so that goes too).
    void Place(const std::string& name, engine::Vec2 at) {
        auto b = Obj<Block>(name);
        b->gameObject()->transform().setPosition({at.x, at.y, 0});
        b->GetRigidbody()->setVelocity({0, 0});
    }
};

TEST_F(TeleportTest, NumberedInRecordOrderWithColoursFromTheTable) {
    // The ball's record stands between A and B to show that other pieces do not use up a number. C
    // names a piece that is no teleport and D names nothing at all, two cases with different
    // results.
    ASSERT_TRUE(
        LoadChapter({Rec(EOT_Teleport, "A", kAx, 0, "target:B"), Rec(EOT_Block, "ball", 0, 5, "rigType:2"),
                     Rec(EOT_Teleport, "B", kBx, 0), Rec(EOT_Teleport, "C", 0, -3, "target:ball"),
                     Rec(EOT_Teleport, "D", 0, 3, "target:nobody")}));
    auto a = Obj<Teleport>("A"), b = Obj<Teleport>("B"), c = Obj<Teleport>("C");
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->myId(), 1);
    EXPECT_EQ(b->myId(), 2);
    EXPECT_EQ(c->myId(), 3);
    EXPECT_EQ(a->color(), Row(0));
    EXPECT_EQ(b->color(), Row(1));
    EXPECT_EQ(c->color(), Row(2)) << "the third teleport takes the third row";
    EXPECT_EQ(a->target(), b.Get());
    EXPECT_EQ(b->target(), nullptr) << "no target: it only receives";
    EXPECT_EQ(c->target(), nullptr) << "a target that is not a teleport: it only receives";
    // The removal of D shows after a frame has run, so it is not checked straight after the load.
    Frames(1);
    EXPECT_FALSE(Obj<Teleport>("D")) << "a target that matches nothing removes the teleport";
    EXPECT_TRUE(a->GetCollider()->isTrigger());

    // The effect: the outer ring in its own colour, the inner part in its target's.
    engine::GameObject* pa = Pfx(*a);
    // B has no target, so both of its parts are expected in its own colour, Row(1). For A the
    // inner part takes Row(1) from B.
    engine::GameObject* pb = Pfx(*b);
    ASSERT_TRUE(pa && pb);
    EXPECT_EQ(a->_to.Get(), pa->Find("to")->GetComponent<engine::ParticleSystem>().Get());
    EXPECT_EQ(Part(pa, "waike"), Row(0));
    EXPECT_EQ(Part(pa, "to"), Row(1));
    EXPECT_EQ(Part(pb, "waike"), Row(1));
    EXPECT_EQ(Part(pb, "to"), Row(1));
    // Whichever comes first, the effect or the linking, the inner part ends in the target's colour.
    a->_Target.Reset();
    // With its target cleared, A falls back to its own colour. onLoadEnd then finds B again and
    // recolours the effect that is already there, and a further InitPfx must keep that colour.
    a->InitPfx(pa);
    EXPECT_EQ(Part(pa, "to"), Row(0));
    a->onLoadEnd(chapter->transform());
    EXPECT_EQ(Part(pa, "to"), Row(1));
    a->InitPfx(pa);
    EXPECT_EQ(Part(pa, "to"), Row(1));
    // A null effect stands for a failed load; it has to be reported as an error and not used.
    a->InitPfx(nullptr);
    EXPECT_TRUE(ErrorMentions("pfx/transPfx did not load"));
}

TEST_F(TeleportTest, MoreTeleportsThanColoursAreWhiteAndSaid) {
    auto two = std::make_shared<resmgr::TcolorsCfgSet>();
    // Two rows for three teleports: the second one still finds its row, the third has none and
    // falls back to white.
    two->dataSet = {{1, 10, 20, 30}, {2, 40, 50, 60}};
    gameData->SetTcolorSet(two);
    ASSERT_TRUE(LoadChapter(
        {Rec(EOT_Teleport, "A", -3, 0), Rec(EOT_Teleport, "B", 0, 0), Rec(EOT_Teleport, "C", 3, 0)}));
    EXPECT_EQ(Obj<Teleport>("B")->color(), (engine::Color{40, 50, 60, 1}));
    EXPECT_EQ(Obj<Teleport>("C")->color(), engine::Color::White());
    EXPECT_TRUE(ErrorMentions("number 3 has no row"));
}

TEST_F(TeleportTest, SwallowsADynamicPieceAndReleasesItFromTheTargetAtRest) {
    // The ball starts 1.2 above A and falls in by itself. The other piece hangs above B without
    // gravity until the last part of the test.
    ASSERT_TRUE(
        LoadChapter({Rec(EOT_Teleport, "A", kAx, 0, "target:B"), Rec(EOT_Teleport, "B", kBx, 0),
                     Rec(EOT_Block, "ball", kAx, 1.2f), Rec(EOT_Block, "other", kBx, 1.2f, "rigGs:0")}));
    auto ball = Obj<Block>("ball");
    auto& t = ball->gameObject()->transform();
    // Turning static is the sign of being swallowed. The times below count from this moment.
    ASSERT_TRUE(RunUntil([&] { return TypeOf("ball") == engine::RigidbodyType2D::Static; }, 60))
        << "swallowed";
    // The target notes the piece when it is swallowed, well before it arrives, so B already
    // ignores it when it appears there.
    EXPECT_EQ(Obj<Teleport>("B")->transMe(), ball->gameObject());
    EXPECT_TRUE(ball->gameObject()->GetComponent<engine::Animation>());
    RunMs(220);
    EXPECT_NEAR(t.localPosition().x, kAx, 1e-3f) << "drawn into the centre";
    EXPECT_NEAR(t.localPosition().y, 0, 1e-3f);
    // Now about 720 ms have passed: the piece is nearly shrunk away but still at A. The next 100
    // ms cross the jump at 800 ms.
    RunMs(500);
    EXPECT_LT(t.localScale().x, 0.2f) << "shrinking";
    EXPECT_NEAR(t.localPosition().x, kAx, 1e-3f);
    RunMs(100);
    EXPECT_NEAR(t.localPosition().x, kBx, 1e-3f) << "jumped to the target at 800 ms";
    EXPECT_EQ(TypeOf("ball"), engine::RigidbodyType2D::Static);
    // This reaches about 1120 ms, just short of the 1.2 s, so the piece must still be static. The
    // ten frames allowed afterwards cover the rest.
    RunMs(300);
    EXPECT_EQ(TypeOf("ball"), engine::RigidbodyType2D::Static) << "static for 1.2 s";
    ASSERT_TRUE(RunUntil([&] { return TypeOf("ball") == engine::RigidbodyType2D::Dynamic; }, 10));
    EXPECT_FALSE(ball->gameObject()->GetComponent<engine::Animation>())
        << "the animation goes with the arrival";
    EXPECT_NEAR(t.localScale().x, 1, 1e-3f);
    EXPECT_NEAR(t.localScale().y, 1, 1e-3f);
    // The travel leaves the piece turned by half a circle, while its scale returns to 1.
    EXPECT_NEAR(t.localEulerAngles().z, 180, 1e-2f);
    EXPECT_LT(glm::length(ball->GetRigidbody()->velocity()), 0.35f)
        << "it kept no speed (one frame of gravity)";
    RunMs(400);
    EXPECT_LT(t.position().y, -0.3f) << "it falls out of B, which does not take it back";
    EXPECT_EQ(TypeOf("ball"), engine::RigidbodyType2D::Dynamic);

    // B has no target: a piece dropping into it stays where physics takes it.
    Obj<Block>("other")->GetRigidbody()->setGravityScale(1);
    // A body at rest may have fallen asleep, and gravity does not move a sleeping body, so it is
    // woken after its gravity is turned on.
    Obj<Block>("other")->GetRigidbody()->WakeUp();
    RunMs(800);
    EXPECT_EQ(TypeOf("other"), engine::RigidbodyType2D::Dynamic);
    // Below -1 it has passed right through B's centre at height 0, so B did not hold it.
    EXPECT_LT(Obj<Block>("other")->gameObject()->transform().position().y, -1.0f);
}

TEST_F(TeleportTest, TheLastArrivalIsIgnoredByItsTeleportUntilAnotherArrives) {
    ASSERT_TRUE(
        LoadChapter({Rec(EOT_Teleport, "A", kAx, 0, "target:B"), Rec(EOT_Teleport, "B", kBx, 0, "target:A"),
                     Rec(EOT_Block, "ball", kAx, 1.2f), Rec(EOT_Block, "other", 0, 6, "rigType:2")}));
    // The ball's x turns positive at the jump to B, about 400 ms before it becomes dynamic again.
    // This alone therefore does not mean that the travel has ended.
    auto atB = [&] { return Obj<Block>("ball")->gameObject()->transform().position().x > 0; };
    ASSERT_TRUE(RunUntil(atB, 120)) << "A sends it to B";
    // 800 ms cover the remaining 400 ms of standing still and some free fall out of B, in which B
    // could have taken it again.
    RunMs(800);
    EXPECT_EQ(TypeOf("ball"), engine::RigidbodyType2D::Dynamic) << "B does not send it back";

    // Dropped into B again: still ignored.
    Place("ball", {kBx, 1.2f});
    // A fall of 1.2 takes about sqrt(2 × 1.2 / 9.81) = 0.49 s, so the ball has reached B's centre
    // within this time.
    RunMs(600);
    EXPECT_GT(Obj<Block>("ball")->gameObject()->transform().position().x, 0);
    EXPECT_EQ(TypeOf("ball"), engine::RigidbodyType2D::Dynamic);

    // Dropped into A: A sends it again.
    Place("ball", {kAx, 1.2f});
    // A takes the ball although it carried it before: what counts is the last piece sent to a
    // teleport, and nothing has been sent to A so far.
    ASSERT_TRUE(RunUntil([&] { return TypeOf("ball") == engine::RigidbodyType2D::Static; }, 60));
    ASSERT_TRUE(RunUntil(atB, 120));
    RunMs(800);

    // Another piece sent to B: from then on B takes the ball again.
    Obj<Block>("other")->StaticRigidbody(engine::RigidbodyType2D::Dynamic);
    // The piece was loaded static and would not be swallowed, so it has been made dynamic before
    // being dropped over A.
    Place("other", {kAx, 1.2f});
    ASSERT_TRUE(
        RunUntil([&] { return Obj<Teleport>("B")->transMe() == Obj<Block>("other")->gameObject(); }, 60));
    // B's memory holds one piece. Once it names the other one the ball counts as a stranger, even
    // though the other piece is still on its way.
    Place("ball", {kBx, 1.2f});
    EXPECT_TRUE(RunUntil([&] { return !atB(); }, 150)) << "B sends the ball to A";
}

TEST_F(TeleportTest, OnlyDynamicPiecesAreSwallowed) {
    ASSERT_TRUE(
        LoadChapter({Rec(EOT_Teleport, "A", kAx, 0, "target:B"), Rec(EOT_Teleport, "B", kBx, 0),
                     Rec(EOT_Block, "kinematic", 0, 3, "rigType:1"),
                     Rec(EOT_Block, "static", 1, 3, "rigType:2"), Rec(EOT_Block, "sent", 2, 3, "rigGs:0")}));
    auto a = Obj<Teleport>("A");
    auto deco = engine::GameObject::Create("deco");
    // The decoration gets a body because the loop below reads attachedRigidbody without a check.
    // What it lacks is the BaseObject.
    deco->AddComponent<engine::Rigidbody2D>()->setGravityScale(0);
    auto decoColl = deco->AddComponent<engine::CircleCollider2D>();
    // "sent" already arrived through A once (A is its target's sender, so mark A as its receiver).
    a->_goTransMe = engine::RefTo(Obj<Block>("sent")->gameObject());
    // The pieces stand away from both teleports, so nothing enters by physics and the handler
    // calls below are the only triggers.
    struct Case {
        const char* what;
        engine::Collider2D* coll;
    } cases[] = {
        {"kinematic", Obj<Block>("kinematic")->GetCollider().Get()},
        {"static", Obj<Block>("static")->GetCollider().Get()},
        {"the piece last sent here", Obj<Block>("sent")->GetCollider().Get()},
        {"a decoration without a BaseObject", decoColl.Get()},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.coll) << c.what;
        // Being swallowed would show twice: the body turns static and an Animation is added. The
        // static piece would keep its type either way, so for it the missing Animation is the
        // telling check.
        const auto before = c.coll->attachedRigidbody()->bodyType();
        a->OnTriggerEnter2D(*c.coll);
        EXPECT_EQ(c.coll->attachedRigidbody()->bodyType(), before) << c.what;
        EXPECT_FALSE(c.coll->gameObject()->GetComponent<engine::Animation>()) << c.what;
    }
    // A receiving teleport swallows nothing, not even a dynamic piece.
    Obj<Teleport>("B")->OnTriggerEnter2D(*Obj<Block>("sent")->GetCollider());
    // The piece is dynamic and was not sent to B, so the missing target is the one reason left for
    // B to refuse it.
    EXPECT_EQ(TypeOf("sent"), engine::RigidbodyType2D::Dynamic);
}

TEST_F(TeleportTest, SavesItsTargetAndIsNotSavedWhenItNamesItself) {
    ASSERT_TRUE(LoadChapter({Rec(EOT_Teleport, "A", kAx, 0, "target:B"), Rec(EOT_Teleport, "B", kBx, 0),
                             Rec(EOT_Teleport, "S", 0, 0, "target:S")}));
    auto ra = Obj<Teleport>("A")->GetData();
    ASSERT_TRUE(ra);
    // This compares the start of the string, so parameters written after collr are left open.
    // Without a target the key is still written, with nothing after the colon, as the check on B
    // shows.
    EXPECT_EQ(ra->szParams.rfind("target:B|colltype:2|collr:0.53|", 0), 0u) << ra->szParams;
    auto rb = Obj<Teleport>("B")->GetData();
    ASSERT_TRUE(rb);
    EXPECT_EQ(rb->szParams.rfind("target:|", 0), 0u) << rb->szParams;
    // S is left without a link as well: naming itself does not count as having a target, and
    // GetData returns null for it.
    EXPECT_FALSE(Obj<Teleport>("S")->GetData()) << "a teleport that targets itself is not saved";
    EXPECT_EQ(Obj<Teleport>("S")->target(), nullptr);
}

} // namespace
} // namespace springbombtest
