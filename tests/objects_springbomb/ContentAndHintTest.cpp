/*
 * Checks the shipped content against the code that uses it: springs, bombs and teleports are built
 * from their real templates, and their pictures, colliders and effects are compared with fixed
 * values. Part of the content arrives over several frames, so the tests wait for a piece to be
 * armed or its effect to appear before they look inside it. The last test turns to behaviour and
 * counts how often a used piece makes the chapter hide its hints, which depends on the record's
 * bHelpObj flag.
 */
#include "tests/objects_springbomb/PieceWorld.h"

#include <nlohmann/json.hpp>

#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/PhysicsMaterial2D.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "src/level/MoveObject.h"
#include "src/level_records/enObjType.h"
#include "src/objects/Bomb.h"
#include "src/objects/Spring.h"
#include "src/objects/SpringHead.h"
#include "src/objects/Teleport.h"

namespace springbombtest {
namespace {

// Pixel size of the picture an object shows; (0, 0) without one.
engine::Vec2 PictureSize(engine::GameObject* go) {
    // A missing object, renderer, sprite or texture all give (0, 0), so a broken template shows up
    // as a failed comparison and not as a crash of the test.
    if (!go) return {0, 0};
    auto sr = go->GetComponent<engine::SpriteRenderer>();
    if (!sr || !sr->sprite() || !sr->sprite()->texture()) return {0, 0};
    return {static_cast<float>(sr->sprite()->texture()->width()),
            static_cast<float>(sr->sprite()->texture()->height())};
}
std::string PictureKey(engine::GameObject* go) {
    // Both branches have to be a Ref of the same type, hence the empty Ref for a null object. The
    // key is then an empty string.
    auto sr = go ? go->GetComponent<engine::SpriteRenderer>() : engine::Ref<engine::SpriteRenderer>();
    return sr && sr->sprite() && sr->sprite()->texture() ? sr->sprite()->texture()->key() : "";
}

using ContentTest = PieceWorld;

TEST_F(ContentTest, EveryKindComesFromItsContentTemplateWithItsPictures) {
    // Templates straight from the loader, as in play.
    BaseObject::SetTemplateSource(nullptr);
    // The last argument of Rec selects the variant: for springs 0, 1 and 2 give the stone, wood
    // and glass latch pictures, and for bombs 0 and 1 give "bomb" and "bomb1".
    ASSERT_TRUE(
        LoadChapter({Rec(EOT_Spring, "press", -3, -3, "", 0), Rec(EOT_Spring, "wood", 0, -3, "", 1),
                     Rec(EOT_Spring, "glass", 3, -3, "", 2), Rec(EOT_Bomb, "bomb", -2, 3, "rigType:2", 0),
                     Rec(EOT_Bomb, "bomb1", 2, 3, "rigType:2", 1), Rec(EOT_Teleport, "tp", 0, 0)}));
    // A spring's parts are examined only once it reports itself armed. The wait is made separately
    // for each, because one being ready says nothing about the others.
    for (const char* name : {"press", "wood", "glass"})
        ASSERT_TRUE(RunUntil([&] { return Obj<Spring>(name)->isArmed(); })) << name;
    ASSERT_TRUE(
        RunUntil([&] { return Obj<Bomb>("bomb1")->_seqAnima && Obj<Bomb>("bomb1")->_seqAnima->isLoaded; }));

    struct SpringCase {
        const char* name;
        std::string latch;
        engine::Vec2 latchPx;
    } springs[] = {{"press", "image/stone0", {200, 40}},
                   {"wood", "image/wood0", {200, 40}},
                   {"glass", "image/glass0", {150, 20}}};
    for (const auto& c : springs) {
        auto s = Obj<Spring>(c.name);
        engine::GameObject* go = s->gameObject();
        auto box = go->GetComponent<engine::BoxCollider2D>();
        ASSERT_TRUE(box) << c.name;
        EXPECT_FALSE(box->isTrigger());
        // Without a body of its own, the spring's collider is static to the physics world, so
        // pieces landing on it cannot push it away.
        EXPECT_FALSE(go->GetComponent<engine::Rigidbody2D>()) << "a spring stands on its own static collider";
        EXPECT_EQ(PictureSize(go->Find("base")), engine::Vec2(110, 24)) << c.name;
        EXPECT_EQ(PictureKey(go->Find("body")), "image/spring") << c.name;
        EXPECT_EQ(PictureSize(go->Find("body")), engine::Vec2(80, 100)) << c.name;
        EXPECT_EQ(PictureKey(go->Find("head")), "image/springhead") << c.name;
        // Find takes a path here: the latch picture is a child of the head, not of the spring
        // itself.
        EXPECT_EQ(PictureKey(go->Find("head/type")), c.latch) << c.name;
        EXPECT_EQ(PictureSize(go->Find("head/type")), c.latchPx) << c.name;
        auto trigger = go->Find("head")->GetComponent<engine::BoxCollider2D>();
        ASSERT_TRUE(trigger) << c.name;
        // The head's collider is a trigger, so it reports contact without blocking; the solid
        // surface is the box on the spring's root checked above.
        EXPECT_TRUE(trigger->isTrigger()) << c.name;
        EXPECT_TRUE(go->Find("head")->GetComponent<SpringHead>()) << c.name;
    }
    // At rest the coil's top, the head's plate and the collider's top meet.
    auto press = Obj<Spring>("press")->gameObject();
    // 0.5 is half the height of the coil and 0.13 half that of the plate, both measured from their
    // centres. If a template moves one part alone, a gap or an overlap appears and this check
    // fails.
    EXPECT_NEAR(press->Find("body")->transform().localPosition().y + 0.5f,
                press->Find("head")->transform().localPosition().y - 0.13f, 1e-4f);
    // Half the box's height is its top edge when the box is centred on the spring's origin, and
    // that edge must match the upper side of the plate.
    EXPECT_NEAR(press->GetComponent<engine::BoxCollider2D>()->size().y / 2,
                press->Find("head")->transform().localPosition().y + 0.13f, 1e-4f);

    for (const char* name : {"bomb", "bomb1"}) {
        auto b = Obj<Bomb>(name);
        engine::GameObject* go = b->gameObject();
        // The two pieces are named after their pictures, so the name also serves as the expected
        // key.
        EXPECT_EQ(PictureKey(go), std::string("image/") + name);
        EXPECT_EQ(PictureSize(go), engine::Vec2(72, 80));
        auto circle = go->GetComponent<engine::CircleCollider2D>();
        ASSERT_TRUE(circle);
        // The same radius appears as collr:0.285 in the settings a bomb saves, so a change in the
        // template changes the saved text as well.
        EXPECT_FLOAT_EQ(circle->radius(), 0.285f);
        EXPECT_EQ(circle->offset(), engine::Vec2(0, -0.1f));
        EXPECT_TRUE(go->GetComponent<engine::Rigidbody2D>());
        EXPECT_TRUE(go->GetComponent<MoveObject>());
    }
    EXPECT_EQ(Obj<Bomb>("bomb1")->_seqAnima->count(), 8);
    auto bombMat = Obj<Bomb>("bomb")->GetCollider()->sharedMaterial();
    ASSERT_TRUE(bombMat) << "physics material pymater/bomb";
    EXPECT_FLOAT_EQ(bombMat->friction(), 0.5f);

    auto tp = Obj<Teleport>("tp")->gameObject();
    EXPECT_EQ(PictureKey(tp), "image/teleport/portal");
    ASSERT_TRUE(tp->GetComponent<engine::CircleCollider2D>());
    EXPECT_FLOAT_EQ(tp->GetComponent<engine::CircleCollider2D>()->radius(), 0.53f);
    EXPECT_TRUE(tp->GetComponent<engine::CircleCollider2D>()->isTrigger());
    EXPECT_FALSE(tp->GetComponent<engine::Rigidbody2D>());
    // Its effect, with the particle pictures on its two parts.
    ASSERT_TRUE(RunUntil([&] { return tp->Find("transPfx") != nullptr; }, 60));
    struct Part {
        const char* name;
        const char* picture;
    } parts[] = {{"waike", "image/pfx/transPfx_waike"}, {"to", "image/pfx/transPfx_to"}};
    for (const auto& p : parts) {
        auto ps = tp->Find("transPfx")->Find(p.name)->GetComponent<engine::ParticleSystem>();
        ASSERT_TRUE(ps) << p.name;
        // The effect's own colour is white in its template, so finding the teleport's colour here
        // proves that the teleport has tinted both parts.
        EXPECT_EQ(ps->startColor, Obj<Teleport>("tp")->color()) << p.name << ": a teleport without target";
        ASSERT_TRUE(ps->sharedMaterial() && ps->sharedMaterial()->texture) << p.name;
        EXPECT_EQ(ps->sharedMaterial()->texture->key(), p.picture);
    }
}

TEST_F(ContentTest, TheTeleportEffectAndTheBombMaterialAreContent) {
    // Goes through the loader, as in play. The helper gives up after 30 frames and then returns
    // null, which the next line catches.
    auto tpl = ContentTemplate(resmgr::ERT_3DPref, "pfx/transPfx");
    ASSERT_TRUE(tpl);
    engine::Ref<engine::GameObject> pfx = engine::Instantiate(*tpl, nullptr);
    ASSERT_TRUE(pfx);
    for (const char* part : {"waike", "to"}) {
        engine::GameObject* go = pfx->Find(part);
        ASSERT_TRUE(go) << part;
        auto ps = go->GetComponent<engine::ParticleSystem>();
        ASSERT_TRUE(ps) << part;
        EXPECT_TRUE(ps->looping) << part;
        EXPECT_EQ(ps->startColor, engine::Color::White())
            << part << ": white, so the teleport's colour shows";
    }
    // Here the file is read and parsed directly, without the loader, so a fault in the file itself
    // is told apart from a fault in loading it.
    auto text = engine::FileIO::ReadAllText(kContent + "/resfile/assets/pymater/bomb.asset");
    ASSERT_TRUE(text);
    auto bomb = engine::PhysicsMaterial2D::Parse(*text, "pymater/bomb");
    ASSERT_TRUE(bomb);
    EXPECT_GE(bomb->friction(), 0);
}

// Runs each way of using a piece twice, first as an ordinary piece and then as a hint piece. An
// ordinary piece must hide nothing and a hint piece must hide the hints exactly once, so both a
// missing call and a repeated one fail.
TEST_F(ContentTest, SettingOffAHintPieceHidesTheChaptersHints) {
    struct Case {
        const char* what;
        ChapterData piece;
        std::vector<Step> input;
        int hides;
    } cases[] = {
        {"a spring pressed",
         Rec(EOT_Spring, "p", 0, -3),
         {{0, "press", {0, -3.3f}}, {10, "release", {0, -3.3f}}},
         1},
        {"a latched spring tapped", Rec(EOT_Spring, "p", 0, -3, "", 1), {{0, "tapworld", {0, -3.3f}}}, 1},
        {"a bomb double-tapped",
         Rec(EOT_Bomb, "p", 0, -3, "rigType:2"),
         {{0, "tapworld", {0, -3.1f}}, {12, "tapworld", {0, -3.1f}}},
         1},
        {"a teleport used", Rec(EOT_Teleport, "p", 0, -3, "target:q"), {}, 1},
    };
    // The loop variable is a reference that can be changed, since the flag is written into the
    // case's record before that record is copied into the chapter.
    for (auto& c : cases) {
        for (bool help : {false, true}) {
            chapter->CloseCh();
            Frames(1);
            c.piece.bHelpObj = help;
            // The ball starts 1.2 above the piece and falls onto it. For the teleport this is the
            // whole action, which is why that case has no input; "q" is its target.
            ASSERT_TRUE(LoadChapter({Rec(EOT_Helper, "hint", 4, 4), c.piece, Rec(EOT_Teleport, "q", 3, -3),
                                     Rec(EOT_Block, "ball", 0, -1.8f)}));
            // Gives the pieces half a second to get ready before the input starts; a spring, for
            // one, has to be armed first.
            Frames(30);
            if (!c.input.empty()) Script(c.input);
            Frames(60);
            // hides starts at 0 for each run, because the chapter is loaded anew and the Hint
            // object with it.
            EXPECT_EQ(Obj<Hint>("hint")->hides, help ? c.hides : 0)
                << c.what << (help ? " (hint piece)" : "");
        }
    }
}

} // namespace
} // namespace springbombtest
