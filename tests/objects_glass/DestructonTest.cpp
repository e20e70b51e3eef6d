/*
 * Exercises the shattering component on its own, on bare objects without a pane or a chapter.
 * DoDestructon makes the fragments during the call and takes the piece out of the physics; the
 * piece itself goes at the end of the frame. The fade, the finish callback and the removal of the
 * fragments follow as time runs. The tests therefore check some results right after the call and
 * others after stepping frames or seconds.
 */
#include "tests/objects_glass/GlassWorld.h"

#include "engine/core/Transform.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "sdk/shatter_scene/ExplodableAddon.h"

namespace glasstest {
namespace {

// Stores the fragment count of every notification, so a test can check both how often the hook ran
// and with how many fragments.
class CountingAddon : public shatter::ExplodableAddon {
public:
    BP_TYPE_NAME("GlassCountingAddon")
    std::vector<size_t> calls;
    void OnFragmentsGenerated(const std::vector<engine::Ref<engine::GameObject>>& fragments) override {
        calls.push_back(fragments.size());
    }
};

// The play scene's warm-up: a throw-away object with a body, a box collider, a sprite renderer
// and the shattering, showing "glass1" with its pivot at the corner, shattered without push and
// with a half-second fade.
TEST(GlassDestructon, TheWarmUpShattersAThrowAwayPaneAndCleansUp) {
    GlassWorld w;
    auto go = engine::GameObject::Create("warmup");
    go->AddComponent<engine::Rigidbody2D>();
    go->AddComponent<engine::BoxCollider2D>();
    auto sr = go->AddComponent<engine::SpriteRenderer>();
    auto des = go->AddComponent<MyDestructon>();
    bool shattered = false;
    // The picture may arrive in a later frame. Capturing by reference works because the loop below
    // runs frames within the same scope until the flag is set.
    w.loader->loadImage("glass1", [&](std::shared_ptr<engine::Texture> tex) {
        ASSERT_TRUE(tex);
        sr->setSprite(engine::Sprite::Create(tex, {0, 0, float(tex->width()), float(tex->height())}, {0, 0}));
        des->DoDestructon(
            {0, 0}, false, [] {}, 0.5f);
        shattered = true;
    });
    for (int i = 0; i < 10 && !shattered; ++i)
        w.Frames(1);
    ASSERT_TRUE(shattered);
    const size_t made = GlassWorld::Fragments().size();
    EXPECT_GT(made, 10u);
    w.Frames(1);
    // The reference reads as empty once its object is destroyed, which happens at the end of the
    // frame and not inside DoDestructon.
    EXPECT_FALSE(go) << "the throw-away piece is gone";
    EXPECT_NE(engine::GameObject::FindActiveByName("ExplosionForce"), nullptr);
    // One frame plus 0.55 s is past the 0.5 s fade but short of the pusher's 1 s; the next 0.5 s
    // takes the total past that too.
    w.Seconds(0.55);
    EXPECT_TRUE(GlassWorld::Fragments().empty()) << "removed after the half-second fade";
    w.Seconds(0.5);
    EXPECT_EQ(engine::GameObject::FindActiveByName("ExplosionForce"), nullptr) << "the pusher goes after 1 s";
    EXPECT_TRUE(w.errors.empty()) << w.errors.front();
}

TEST(GlassDestructon, TypesFinishAndAddons) {
    struct Case {
        int type;
        // Triangulating 4 corners and 20 inner points gives 4 - 2 + 2 * 20 = 42 triangles, so type
        // 0 has an exact count. Type 1 is only required to give more than 10.
        size_t fragments; // 0: any number above 10
        bool pieceGoes;
    } cases[] = {{1, 0, true}, {0, 4 - 2 + 2 * 20, true}, {7, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("shatterType " + std::to_string(c.type));
        GlassWorld w;
        auto go = engine::GameObject::Create("piece");
        go->transform().setPosition({0, 2, 0});
        go->AddComponent<engine::BoxCollider2D>()->setSize({1, 1});
        auto addon = go->AddComponent<CountingAddon>();
        auto des = go->AddComponent<MyDestructon>();
        // The cast lets 7 through although it is no valid choice, to reach the error path: no
        // fragments, and the piece stays.
        des->shatterType = static_cast<MyDestructon::ShatterType>(c.type);
        int finished = 0;
        des->DoDestructon(
            {0, 0}, true, [&] { ++finished; }, 0.25f);
        const size_t made = GlassWorld::Fragments().size();
        if (c.type > 1) {
            EXPECT_EQ(made, 0u);
            EXPECT_TRUE(w.ErrorMentions("invalid choice"));
        } else if (c.fragments) {
            EXPECT_EQ(made, c.fragments) << "4 corners and 20 inner points";
        } else {
            EXPECT_GT(made, 10u);
        }
        EXPECT_EQ(des->_fragments.size(), made);
        // Comparing the whole vector also proves that the hook ran exactly once; for type 7 the
        // expected value is a single 0.
        EXPECT_EQ(addon->calls, std::vector<size_t>{made}) << "the package's hook, even for none";
        w.Frames(1);
        EXPECT_EQ(!go, c.pieceGoes);
        // Longer than the 0.25 s fade, so the finish callback is due, and it is expected even when
        // nothing was shattered.
        w.Seconds(0.3);
        EXPECT_EQ(finished, 1) << "after the fade";
        EXPECT_TRUE(GlassWorld::Fragments().empty());
    }
}

TEST(GlassDestructon, ThePieceIsOutOfThePhysicsAtOnce) {
    GlassWorld w;
    auto go = engine::GameObject::Create("piece");
    auto box = go->AddComponent<engine::BoxCollider2D>();
    box->setSize({1, 1});
    // Neither a finish callback nor a fade time is given. No frame is run afterwards, so the
    // checks see the state that DoDestructon itself leaves.
    go->AddComponent<MyDestructon>()->DoDestructon({0, 0}, false, nullptr, 0);
    EXPECT_FALSE(box->enabled()) << "no step before the end of the frame pushes fragments out of it";
    EXPECT_FALSE(GlassWorld::Fragments().empty());
}

} // namespace
} // namespace glasstest
