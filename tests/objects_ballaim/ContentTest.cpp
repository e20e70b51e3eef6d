/*
 * Loads the real templates, effects, pictures and sounds and checks the values that the game's
 * behaviour rests on. The checks are member functions of a fixture template whose parameter is the
 * content source, so the same code runs on loose files and on bundles. Pieces come in through a
 * chapter config, while effects and pictures are asked for directly from the loader, whose answers
 * arrive in callbacks that the tests wait for frame by frame.
 */
#include "tests/objects_ballaim/BallAimFixture.h"

#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/PhysicsMaterial2D.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"
#include "src/objects/Aim.h"
#include "src/objects/Ball.h"
#include "src/objects/Bonus.h"
#include "src/objects/Helper.h"
#include "src/objects/Spikes.h"
#include "src/resmgr/ResLoader.h"

namespace ballaimtest {
namespace {

// Gives an empty string if the object, renderer, sprite or texture is absent, so a missing picture
// shows up as a failed comparison and not as a crash.
std::string SpriteKey(const engine::GameObject* go) {
    auto sr = go ? go->GetComponent<engine::SpriteRenderer>() : engine::Ref<engine::SpriteRenderer>();
    return sr && sr->sprite() && sr->sprite()->texture() ? sr->sprite()->texture()->key() : "";
}

// The same checks on the loose content files and on the bundles made from them.
template <Source S> class ContentCheck : public BallAimFixture {
protected:
    // The source is handed to the base fixture on construction, before a test body asks for
    // content.
    ContentCheck() : BallAimFixture(S) {}

    void EveryKindComesFromItsTemplate() {
        // The records have no names, so a piece is named after its kind and its place in the whole
        // list: the third record, a coin, becomes Bonus_2. Changing the order here changes the
        // names looked up below.
        auto cfg = MakeCfg({Rec(EOT_Ball, "", 0, 5, "rigGs:0"), Rec(EOT_Aim, "", 2, 5),
                            Rec(EOT_Bonus, "", 4, 5), Rec(EOT_Bonus, "", 6, 5, "", 1),
                            Rec(EOT_Spikes, "", 0, 0), Rec(EOT_Helper, "", 4, 0, "helpImg:press")});
        ASSERT_TRUE(LoadAndWait(cfg));
        Frames(5);
        ASSERT_EQ(chapter->GetAllObj().size(), 6u) << AllErrors();

        auto ball = Obj<Ball>("Ball_0");
        ASSERT_TRUE(ball);
        auto rb = ball->GetRigidbody();
        ASSERT_TRUE(rb);
        EXPECT_EQ(rb->bodyType(), engine::RigidbodyType2D::Dynamic);
        EXPECT_FLOAT_EQ(rb->mass(), 1);
        auto circle = ball->gameObject()->GetComponent<engine::CircleCollider2D>();
        ASSERT_TRUE(circle);
        // The numbers in this function repeat values stored in the templates; a change to a
        // template has to be made here as well.
        EXPECT_FLOAT_EQ(circle->radius(), 0.335f);
        EXPECT_FALSE(circle->isTrigger());
        ASSERT_TRUE(circle->sharedMaterial());
        EXPECT_FLOAT_EQ(circle->sharedMaterial()->friction(), 0.4f);
        EXPECT_FLOAT_EQ(circle->sharedMaterial()->bounciness(), 0.2f);
        EXPECT_EQ(SpriteKey(ball->gameObject()), "image/ball0");
        EXPECT_EQ(SpriteKey(ball->gameObject()->Find("img")), "image/ballgai");
        ASSERT_TRUE(ball->gameObject()->Find("num"));

        auto aim = Obj<Aim>("Aim_1");
        ASSERT_TRUE(aim);
        auto box = aim->gameObject()->GetComponent<engine::BoxCollider2D>();
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->isTrigger());
        // The aim is a plain trigger without a body: it stays where it is put and notices balls
        // without pushing them back.
        EXPECT_FALSE(aim->GetRigidbody());
        EXPECT_EQ(SpriteKey(aim->gameObject()->Find("front")), "image/Aim0");
        EXPECT_EQ(SpriteKey(aim->gameObject()->Find("back")), "image/Aim1");
        ASSERT_TRUE(aim->gameObject()->Find("num"));

        // Both coin shapes share one collider setup and differ just in their picture, which is
        // checked after the loop.
        for (const char* name : {"Bonus_2", "Bonus_3"}) {
            auto coin = Obj<Bonus>(name);
            ASSERT_TRUE(coin) << name;
            auto c = coin->gameObject()->GetComponent<engine::CircleCollider2D>();
            ASSERT_TRUE(c);
            EXPECT_TRUE(c->isTrigger());
            EXPECT_FLOAT_EQ(c->radius(), 0.285f);
        }
        EXPECT_EQ(SpriteKey(Obj<Bonus>("Bonus_2")->gameObject()), "image/bonus0");
        EXPECT_EQ(SpriteKey(Obj<Bonus>("Bonus_3")->gameObject()), "image/bonus1");

        auto spikes = Obj<Spikes>("Spikes_4");
        ASSERT_TRUE(spikes);
        auto sbox = spikes->gameObject()->GetComponent<engine::BoxCollider2D>();
        ASSERT_TRUE(sbox);
        // Unlike aims and coins, spikes are solid, so a ball hits them and does not pass through.
        EXPECT_FALSE(sbox->isTrigger());
        EXPECT_EQ(sbox->size(), engine::Vec2(2, 0.5f));
        EXPECT_EQ(SpriteKey(spikes->gameObject()), "image/spikes");

        auto helper = Obj<Helper>("Helper_5");
        ASSERT_TRUE(helper);
        EXPECT_EQ(SpriteKey(helper->gameObject()), "image/helpimg/press");
        EXPECT_FALSE(helper->gameObject()->GetComponent<engine::Collider2D>()) << "hints do not collide";
        EXPECT_TRUE(errors.empty()) << AllErrors();
    }

    void EffectsAndCountdownCarryTheirPictures() {
        struct Case {
            const char* effect;
            const char* particle;
        } cases[] = {{"pfx/sucessPfx", "image/pfx/sucessPfx"}, {"pfx/Bonus", "image/pfx/Bonus"}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.effect);
            engine::Ref<engine::GameObject> fx;
            // A flag of its own ends the wait even if the loader answers with an empty reference;
            // the failure then shows at the check of fx and not as a timeout.
            bool done = false;
            mgr->Loader->LoadPfx(c.effect, [&](engine::Ref<engine::GameObject> go) {
                fx = go;
                done = true;
            });
            ASSERT_TRUE(FramesUntil([&] { return done; }, 30));
            ASSERT_TRUE(fx);
            auto ps = fx->GetComponent<engine::ParticleSystem>();
            ASSERT_TRUE(ps);
            EXPECT_FALSE(ps->looping) << "a burst";
            EXPECT_GT(ps->burstCount, 0);
            ASSERT_TRUE(ps->sharedMaterial());
            ASSERT_TRUE(ps->sharedMaterial()->texture);
            EXPECT_EQ(ps->sharedMaterial()->texture->key(), c.particle);
            EXPECT_TRUE(ps->isPlaying());
            // One second of frames must see the burst through, which matches the 1000 ms after
            // which a coin's burst is removed.
            Frames(60);
            EXPECT_FALSE(ps->isPlaying()) << "over within a second";
        }

        engine::Ref<engine::GameObject> cd;
        bool done = false;
        mgr->Loader->loadGameObj(
            "himg/bounscd",
            [&](engine::Ref<engine::GameObject> go) {
                cd = go;
                done = true;
            },
            &canvas->transform());
        ASSERT_TRUE(FramesUntil([&] { return done; }, 30));
        ASSERT_TRUE(cd);
        engine::GameObject* prog = cd->Find("prog");
        ASSERT_TRUE(prog);
        auto ring = prog->GetComponent<engine::Image>();
        ASSERT_TRUE(ring && ring->sprite());
        // The countdown is drawn by lowering the fill amount, which has an effect just on a filled
        // image; with another type the ring would stay whole.
        EXPECT_EQ(ring->type(), engine::Image::Type::Filled);
        EXPECT_EQ(ring->fillMethod(), engine::Image::FillMethod::Radial360);
        EXPECT_EQ(ring->sprite()->texture()->key(), "image/bonuscd/ring");
        EXPECT_TRUE(errors.empty()) << AllErrors();
    }

    void EveryPictureAndSoundExists() {
        std::vector<std::string> names = {"ball0", "ball1",  "ball2",  "ball3", "Aim0",
                                          "Aim1",  "bonus0", "bonus1", "spikes"};
        // Digit pictures run from 1 to 9. There is none for 0, which means no number.
        for (int n = 1; n <= 9; ++n)
            names.push_back("multiple/num1/num1_" + std::to_string(n));
        for (const char* h : {"arrow", "dbtap", "press", "tap", "wind"})
            names.push_back(std::string("helpimg/") + h);
        int answered = 0;
        std::vector<std::string> missing;
        // The requests are sent out together. The counter goes up for a failed load too, so the
        // wait ends and the missing names are known. The name is captured by value, so each
        // callback keeps its own copy.
        for (const std::string& n : names)
            mgr->Loader->loadImage(n, [&, n](std::shared_ptr<engine::Texture> t) {
                ++answered;
                if (!t) missing.push_back(n);
            });
        ASSERT_TRUE(FramesUntil([&] { return answered == static_cast<int>(names.size()); }, 60));
        // The message is evaluated just when the check fails, that is when the list has at least
        // one entry, so front() is not called on an empty list.
        EXPECT_TRUE(missing.empty()) << missing.front();
        for (const char* s : {"win", "fail"}) {
            std::shared_ptr<engine::AudioClip> clip;
            mgr->Loader->LoadSound(s, [&](std::shared_ptr<engine::AudioClip> c) { clip = c; });
            // A sound that cannot be loaded leaves clip null, so it ends as a timeout after 30
            // frames with its name in the message.
            ASSERT_TRUE(FramesUntil([&] { return clip != nullptr; }, 30)) << s;
        }
    }
};

using LocalContent = ContentCheck<Source::Local>;
using PackagedContent = ContentCheck<Source::Package>;

// The test macro needs a concrete fixture class, so each check is repeated as a short test for
// either source.
TEST_F(LocalContent, EveryKindComesFromItsTemplate) {
    EveryKindComesFromItsTemplate();
}
TEST_F(LocalContent, EffectsAndCountdownCarryTheirPictures) {
    EffectsAndCountdownCarryTheirPictures();
}
TEST_F(LocalContent, EveryPictureAndSoundExists) {
    EveryPictureAndSoundExists();
}
// The same checks on packaged content, which also find assets that were left out of the bundles.
TEST_F(PackagedContent, EveryKindComesFromItsTemplate) {
    EveryKindComesFromItsTemplate();
}
TEST_F(PackagedContent, EffectsAndCountdownCarryTheirPictures) {
    EffectsAndCountdownCarryTheirPictures();
}
TEST_F(PackagedContent, EveryPictureAndSoundExists) {
    EveryPictureAndSoundExists();
}

} // namespace
} // namespace ballaimtest
