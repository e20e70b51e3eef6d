// A canvas graphic that paints the whole screen opaquely hides the world and every layer beneath
// it from drawing; anything less (translucent, fading, partial, clipped, with holes) does not.
#include <SDL.h>

#include <functional>
#include <vector>

#include "UITestSupport.h"

#include "engine/render/Camera.h"
#include "engine/render/DrawLayer.h"
#include "engine/render/Renderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Mask.h"
#include "engine/ui/UIGraph.h"
#include "engine/ui/UILayer.h"

using namespace engine;

namespace {

// A layer that fills a rectangle and counts its draws.
struct CountingLayer : DrawLayer {
    CountingLayer(int order, PixelRect rect, Color color) : order(order), rect(rect), color(color) {}
    int drawOrder() const override { return order; }
    void Draw(Renderer& r) override {
        ++draws;
        r.FillRect(rect, color);
    }
    int order;
    PixelRect rect;
    Color color;
    int draws = 0;
};

uint32_t Argb(SDL_Surface* s, int x, int y) {
    Uint8 r, g, b, a;
    SDL_GetRGBA(static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x], s->format, &r, &g, &b, &a);
    return uint32_t{r} << 16 | uint32_t{g} << 8 | b;
}

constexpr uint32_t kWorldRed = 0xff0000, kBetweenGreen = 0x00ff00, kAboveBlue = 0x0000ff, kCoverGrey = 0x808080;

// The world (a red square in the middle, on a black camera), a green layer between the world
// and the UI over the top-left corner, a blue layer above the UI at the bottom-left corner, and
// a grey full-screen cover in the canvas.
struct CoveredScene : UIFixture {
    CoveredScene() {
        render = RenderSystem::Create(RenderSystem::Mode::Headless);
        app.AddSystem(render);
        render->AddLayer(std::make_shared<UILayer>());
        render->AddLayer(between);
        render->AddLayer(above);
        auto cam = GameObject::Create("Main Camera");
        cam->setTag("MainCamera");
        cam->transform().setLocalPosition({0, 0, -10});
        cam->AddComponent<Camera>()->backgroundColor = Color::Black();
        auto world = GameObject::Create("world square");
        auto sr = world->AddComponent<SpriteRenderer>();
        sr->setSprite(Sprite::FromTexture(Texture::CreateSolid(200, 200, Color::White())));
        sr->color = {1, 0, 0, 1};
        cover = Element("cover", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        image = cover->AddComponent<Image>();
        image->setColor({128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1});
    }
    // Draws a frame and reads the world's middle, the green and the blue corners, and (x, y).
    uint32_t Draw(int x = 0, int y = 0) {
        Frames(1);
        SDL_Surface* s = render->CaptureFrame();
        EXPECT_TRUE(s);
        if (!s) return 0;
        middle = Argb(s, 540, 960);
        corner = Argb(s, 5, 5);
        bottom = Argb(s, 5, 1915);
        notGrey = 0; // outside the blue square
        for (int py = 0; py < s->h; ++py)
            for (int px = 0; px < s->w; ++px)
                notGrey += !(px < 100 && py >= 1820) && Argb(s, px, py) != kCoverGrey;
        const uint32_t at = Argb(s, x, y);
        SDL_FreeSurface(s);
        return at;
    }
    bool WorldDrawn() const { return render->worldDrawCount() > 0; }

    std::shared_ptr<RenderSystem> render;
    std::shared_ptr<CountingLayer> between =
        std::make_shared<CountingLayer>(500, PixelRect{0, 0, 100, 100}, Color{0, 1, 0, 1});
    std::shared_ptr<CountingLayer> above =
        std::make_shared<CountingLayer>(2000, PixelRect{0, 1820, 100, 100}, Color{0, 0, 1, 1});
    Ref<GameObject> cover;
    Ref<Image> image;
    uint32_t middle = 0, corner = 0, bottom = 0;
    int notGrey = 0;
};

// A grey picture for the cover (untinted), its top-left pixel at `cornerAlpha`.
void UseSprite(CoveredScene& s, int w, int h, uint8_t cornerAlpha) {
    auto tex = Texture::CreateSolid(w, h, {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1});
    static_cast<Uint8*>(tex->surface()->pixels)[3] = cornerAlpha; // pixel (0, 0)
    s.image->setSprite(Sprite::FromTexture(tex));
    s.image->setColor(Color::White());
}

} // namespace

TEST(UIOcclusion, OnlyAWholeOpaqueCoverHidesWhatLiesBeneath) {
    struct Case {
        const char* what;
        std::function<void(CoveredScene&)> setup;
        bool covers;
        int x, y; // a pixel where, uncovered, the world or the layer beneath the UI shows
    };
    const std::vector<Case> cases = {
        {"opaque colour", [](CoveredScene&) {}, true, 540, 960},
        {"opaque picture", [](CoveredScene& s) { UseSprite(s, 8, 8, 255); }, true, 5, 5},
        {"larger than the screen", [](CoveredScene& s) { RT(s.cover).setSizeDelta({40, 40}); }, true, 5, 5},
        {"translucent colour", [](CoveredScene& s) { s.image->setColor({0.5f, 0.5f, 0.5f, 0.96f}); }, false, 540, 960},
        {"picture with a transparent pixel", [](CoveredScene& s) { UseSprite(s, 8, 8, 0); }, false, 5,
         5},
        {"canvas group fading in", [](CoveredScene& s) { s.canvas->AddComponent<CanvasGroup>()->setAlpha(0.9f); },
         false, 540, 960},
        {"tinted translucent", [](CoveredScene& s) { s.image->setTint({1, 1, 1, 0.5f}); }, false, 540, 960},
        {"a pixel short of the edge", [](CoveredScene& s) { RT(s.cover).setSizeDelta({-2, 0}); }, false, 0, 5},
        {"letter-boxed", [](CoveredScene& s) { RT(s.cover).setSizeDelta({0, -200}); }, false, 5, 5},
        {"half filled",
         [](CoveredScene& s) {
             s.image->setType(Image::Type::Filled);
             s.image->setFillMethod(Image::FillMethod::Horizontal);
             s.image->setFillAmount(0.5f);
         },
         false, 600, 960},
        {"turned", [](CoveredScene& s) { RT(s.cover).setLocalEulerAngles({0, 0, 10}); }, false, 5, 5},
        {"clipped by a mask",
         [](CoveredScene& s) {
             auto box = s.Element("box", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 300});
             box->AddComponent<Image>();
             box->AddComponent<Mask>()->showMaskGraphic = false;
             s.cover->transform().SetParent(&box->transform(), false);
             RT(s.cover).setSizeDelta({2000, 2000}); // reaches past the screen, but the mask cuts it
         },
         false, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CoveredScene s;
        c.setup(s);
        const uint32_t seen = s.Draw(c.x, c.y);
        EXPECT_EQ(!s.WorldDrawn(), c.covers);
        EXPECT_EQ(s.between->draws == 0, c.covers);
        EXPECT_EQ(s.render->layersCovered(), c.covers ? 2 : 0) << "the world and the layer between";
        EXPECT_EQ(s.above->draws, 1) << "a layer above the UI is always drawn";
        EXPECT_EQ(s.bottom, kAboveBlue);
        if (c.covers)
            EXPECT_EQ(s.notGrey, 0) << "the picture is what drawing everything gives";
        else
            EXPECT_NE(seen, kCoverGrey) << "what lies beneath shows";
    }
}

TEST(UIOcclusion, TheWorldIsDrawnAgainOnceTheCoverGoes) {
    CoveredScene s;
    s.Draw();
    EXPECT_FALSE(s.WorldDrawn());
    s.cover->SetActive(false);
    s.Draw();
    EXPECT_TRUE(s.WorldDrawn());
    EXPECT_EQ(s.middle, kWorldRed);
    EXPECT_EQ(s.corner, kBetweenGreen);
    s.cover->SetActive(true);
    s.Draw();
    EXPECT_FALSE(s.WorldDrawn());
    EXPECT_EQ(s.notGrey, 0) << "nothing of the last frame is left";
    Destroy(s.cover.Get());
    s.Draw(); // removed at the end of this frame
    s.Draw();
    EXPECT_TRUE(s.WorldDrawn());
    EXPECT_EQ(s.middle, kWorldRed) << "destroyed, the cover hides nothing";
}

TEST(UIOcclusion, TheTopmostCoverHidesTheCanvasesBeneathButNotWhatIsOverIt) {
    CoveredScene s;
    // A badge on the cover, and a second canvas with its own cover beneath the first.
    auto badge = s.Element("badge", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}, &s.cover->transform());
    badge->AddComponent<Image>()->setColor({1, 1, 0, 1});
    auto lower = RectTransform::CreateUIObject("lower canvas");
    lower->AddComponent<Canvas>()->setSortingOrder(-1);
    auto lowerCover = s.Element("lower cover", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, &lower->transform());
    lowerCover->AddComponent<Image>()->setColor({0, 1, 1, 1});
    s.Draw();
    EXPECT_FALSE(s.WorldDrawn());
    EXPECT_EQ(s.middle, 0xffff00u) << "what the cover carries is drawn";
    EXPECT_EQ(s.corner, kCoverGrey);
    EXPECT_EQ(UIGraph::Shared().firstDrawn(), 1u) << "the lower canvas's cover is skipped";

    s.image->setColor({0.5f, 0.5f, 0.5f, 0.5f});
    s.Draw();
    EXPECT_FALSE(s.WorldDrawn()) << "the lower canvas covers now";
    EXPECT_EQ(UIGraph::Shared().firstDrawn(), 0u);
    EXPECT_EQ(s.corner, 0x40bfbfu) << "grey at half over cyan";
}
