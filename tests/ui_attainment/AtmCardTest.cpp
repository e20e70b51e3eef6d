#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/RenderComponents.h"
#include "src/ui/AtmCard.h"
#include "tests/engine_ui/UITestSupport.h"

using engine::Ref;

namespace {

// A strip like the achievements window's: a view 300 below the screen centre, a content inside
// it, and cards placed at a distance from the view's centre (canvas units, 100 a world unit).
struct Strip {
    explicit Strip(UIFixture& f, engine::Canvas::RenderMode mode) {
        engine::RegisterRenderComponents();
        auto cam = engine::GameObject::Create("Main Camera");
        cam->setTag("MainCamera");
        cam->transform().setPosition({0, 0, -10});
        cam->AddComponent<engine::Camera>();
        f.canvas->GetComponent<engine::Canvas>()->setRenderMode(mode);
        view = f.Box("view", {0, -300}, {800, 500});
        content = f.Element("content", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {800, 500},
                            &view->transform());
    }
    Ref<AtmCard> Card(UIFixture& f, float dx) {
        auto go = f.Element("cardPage", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {dx, 0}, {600, 400},
                            &content->transform());
        f.Element("card", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 400}, &go->transform());
        return go->AddComponent<AtmCard>();
    }
    static engine::Transform& Inner(const Ref<AtmCard>& c) {
        return c->gameObject()->Find("card")->transform();
    }
    Ref<engine::GameObject> view, content;
};

struct Look {
    float dx;    // canvas units from the view's centre
    float scale; // of the inner card
    float shift; // its local x
};

void ExpectLook(const Ref<AtmCard>& card, const Look& l, const char* what) {
    const engine::Transform& inner = Strip::Inner(card);
    EXPECT_NEAR(inner.localScale().x, l.scale, 1e-4) << what << " at " << l.dx;
    EXPECT_NEAR(inner.localScale().y, l.scale, 1e-4) << what << " at " << l.dx;
    EXPECT_FLOAT_EQ(inner.localScale().z, 1) << what << " at " << l.dx;
    EXPECT_NEAR(inner.localPosition().x, l.shift, 1e-2) << what << " at " << l.dx;
}

const Look kLooks[] = {
    {0, 1, 0},          // centred: full size
    {205, 0.795f, -35}, // half the reach: 1 − 0.41 × 0.5, pulled 70 × 0.5 to the centre
    {-205, 0.795f, 35}, {410, 0.59f, -70}, // at the reach exactly
    {600, 0.59f, -70},                     // beyond it: the smallest look, pulled the whole way
    {-900, 0.59f, 70},
};

TEST(AtmCard, ScaleAndShiftByDistanceFromTheViewCentre) {
    for (auto mode :
         {engine::Canvas::RenderMode::ScreenSpaceCamera, engine::Canvas::RenderMode::ScreenSpaceOverlay}) {
        UIFixture f;
        Strip s(f, mode);
        std::vector<Ref<AtmCard>> cards;
        for (const Look& l : kLooks)
            cards.push_back(s.Card(f, l.dx));
        f.Frames(1); // the cards' first frame takes the view's place
        for (size_t i = 0; i < cards.size(); ++i) {
            cards[i]->initMove();
            ExpectLook(cards[i], kLooks[i],
                       mode == engine::Canvas::RenderMode::ScreenSpaceCamera ? "camera" : "overlay");
        }
    }
}

TEST(AtmCard, ProcMoveFollowsCardsInReachAndLeavesTheOthers) {
    UIFixture f;
    Strip s(f, engine::Canvas::RenderMode::ScreenSpaceCamera);
    auto near = s.Card(f, 0);
    auto far = s.Card(f, 205);
    f.Frames(1);
    near->initMove();
    far->initMove();
    // The strip slides 500 to the left: the near card leaves the reach, the far one comes in.
    RT(s.content).setAnchoredPosition({-500, 0});
    f.Frames(1);
    near->ProcMove();
    far->ProcMove();
    ExpectLook(near, {0, 1, 0}, "out of reach keeps its last look");
    ExpectLook(far, {-295, 1 - 0.41f * 2.95f / 4.1f, 2.95f * 70 / 4.1f}, "came into reach");
}

TEST(AtmCard, WithoutAnInnerCardNothingHappens) {
    UIFixture f;
    Strip s(f, engine::Canvas::RenderMode::ScreenSpaceCamera);
    auto go = f.Element("bare", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 400},
                        &s.content->transform());
    auto card = go->AddComponent<AtmCard>();
    f.Frames(1);
    card->initMove();
    card->ProcMove();
    EXPECT_FALSE(card->_tsCard);
    EXPECT_TRUE(f.errors.empty());
}

} // namespace
