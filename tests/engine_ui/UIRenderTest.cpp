/*
 * Renders canvases headlessly and compares pixels of the captured frame with colours worked out
 * from the layout, so layout, drawing, masking, fading and text are checked together. A typical
 * test fills a DrawnUI, runs at least one frame, takes a Shot, probes it with PixelAt and Near,
 * and frees the surface. Elements are placed with y up while pixels are read with y down, so an
 * element higher on the canvas appears in a smaller row. Some tests also read the shared text
 * cache and UI graph, whose state lives outside the fixture.
 */
#include <SDL.h>

#include <cmath>
#include <filesystem>

#include "UITestSupport.h"

#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextCache.h"
#include "engine/ui/UIGraph.h"
#include "engine/ui/UILayer.h"

using namespace engine;

namespace {
// Signed ints let Near subtract channels without wrapping round. Alpha is left out, since the
// probes judge only the final picture.
struct Rgb {
    int r, g, b;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// The pitch is in bytes, so dividing it by 4 gives the row stride in pixels and takes any row
// padding into account; the surface must therefore have 32-bit pixels. SDL_GetRGBA decodes through
// the surface's own format, so channel order does not matter. The coordinates must lie inside the
// surface.
Rgb PixelAt(SDL_Surface* s, int x, int y) {
    Uint8 r, g, b, a;
    Uint32 v = static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x];
    SDL_GetRGBA(v, s->format, &r, &g, &b, &a);
    return {r, g, b};
}
// Rounds to the nearest step instead of cutting off, so 0.5 becomes 128 (127.5 rounded up), the
// grey expected of the mask graphic.
Rgb Of(const Color& c) {
    auto ch = [](float v) { return static_cast<int>(std::lround(v * 255.0f)); };
    return {ch(c.r), ch(c.g), ch(c.b)};
}
// a over b at opacity `alpha`.
Color Over(const Color& a, const Color& b, float alpha) {
    // The result is given alpha 1, so b has to be an opaque backdrop. Red at 0.5 over kBackground
    // gives (0.55, 0.1, 0.2).
    return {a.r * alpha + b.r * (1 - alpha), a.g * alpha + b.g * (1 - alpha), a.b * alpha + b.b * (1 - alpha),
            1};
}
// Each channel may be off by the tolerance on its own, which leaves room for rounding in blending
// without letting a wrong colour pass.
bool Near(Rgb a, Rgb b, int tolerance = 4) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// The callback gets columns from the left and rows from the top, so y = 0 is the top row of the
// picture. The surface made here is also freed here; callers own only the texture.
std::shared_ptr<Texture> MakeTexture(int w, int h, const std::function<SDL_Color(int, int)>& at) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            SDL_Color c = at(x, y);
            static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x] =
                SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a);
        }
    auto t = Texture::FromSurface(s, "generated");
    SDL_FreeSurface(s);
    return t;
}

// Must stay equal to the panel's Image colour in kPanel, because the expected colours of empty and
// half-transparent places are computed from it.
const Color kBackground{0.1f, 0.2f, 0.4f, 1};

// The listener captures this, so the object has to stay at one address and outlive every click the
// button can still send.
struct Clicks {
    explicit Clicks(Button& b) {
        b.onClick.AddListener([this] { ++count; });
    }
    int count = 0;
};

// The UI fixture drawing headless, with the UI layer over the (black, cameraless) world.
struct DrawnUI : UIFixture {
    DrawnUI() {
        render = RenderSystem::Create(RenderSystem::Mode::Headless);
        app.AddSystem(render);
        render->AddLayer(std::make_shared<UILayer>());
    }
    // The caller owns the returned surface and must free it. A failed capture is recorded but
    // still returns null, which is why callers assert before reading pixels. No frame is run here,
    // so Frames has to come first.
    SDL_Surface* Shot() {
        SDL_Surface* s = render->CaptureFrame();
        EXPECT_TRUE(s);
        return s;
    }
    std::shared_ptr<RenderSystem> render;
};

// The test panel, as content: positions are lower-left corners in canvas units (y up), so an
// element at (x, y) of height h covers screen rows 1920 − y − h to 1920 − y.
const char* kPanel =
    R"({"name": "panel", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
  "components": [{"type": "Image", "color": [0.1, 0.2, 0.4, 1]}],
  "children": [
    {"name": "image", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
       "anchoredPosition": [100, 1600], "sizeDelta": [200, 200]},
     "components": [{"type": "Image", "sprite": "test/checker"}]},
    {"name": "bar", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
       "anchoredPosition": [100, 1400], "sizeDelta": [600, 60]},
     "components": [{"type": "Image", "color": [1, 1, 0, 1], "imageType": "Filled", "fillMethod": "Horizontal",
       "fillOrigin": 0, "fillAmount": 0.3}]},
    {"name": "ring", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
       "anchoredPosition": [750, 1350], "sizeDelta": [200, 200]},
     "components": [{"type": "Image", "sprite": "test/ring", "color": [0, 1, 0, 1], "imageType": 3,
       "fillMethod": "Radial360", "fillOrigin": 2, "fillClockwise": true, "fillAmount": 0.75}]},
    {"name": "label", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
       "anchoredPosition": [100, 1100], "sizeDelta": [600, 100]},
     "components": [{"type": "Text", "text": "当前版本:1.0", "fontSize": 48, "alignment": "MiddleCenter"}]},
    {"name": "button", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
       "anchoredPosition": [750, 1100], "sizeDelta": [200, 100]},
     "components": [{"type": "Image"}, {"type": "Button", "interactable": false}]},
    {"name": "strip", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
       "anchoredPosition": [100, 850], "sizeDelta": [300, 100]},
     "components": [{"type": "Image", "color": [0.5, 0.5, 0.5, 1]}, {"type": "Mask"}],
     "children": [{"name": "stripFill", "rect": {"sizeDelta": [800, 60]},
       "components": [{"type": "Image", "color": [1, 0, 1, 1]}]}]},
    {"name": "group", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
       "anchoredPosition": [500, 850], "sizeDelta": [200, 100]},
     "components": [{"type": "Image", "color": [1, 0, 0, 1]}, {"type": "CanvasGroup", "alpha": 0.5}],
     "children": [{"name": "inner", "rect": {"sizeDelta": [50, 50]}, "components": [{"type": "Image"}]}]}
  ]})";

// The sprites are added under the names that kPanel uses before anything is instantiated, so the
// images can find them. Four different quarters in the checker would reveal a flipped or mirrored
// picture.
std::shared_ptr<Template> PanelTemplate() {
    auto t = TemplateOf(kPanel);
    // 100 × 100: red top-left, green top-right, blue bottom-left, white bottom-right.
    t->AddAsset("test/checker", Sprite::FromTexture(MakeTexture(100, 100, [](int x, int y) {
                    if (y < 50) return x < 50 ? SDL_Color{255, 0, 0, 255} : SDL_Color{0, 255, 0, 255};
                    return x < 50 ? SDL_Color{0, 0, 255, 255} : SDL_Color{255, 255, 255, 255};
                })));
    // A white ring, radii 60–100, on transparent.
    t->AddAsset("test/ring", Sprite::FromTexture(MakeTexture(200, 200, [](int x, int y) {
                    // Adding 0.5 measures from the middle of each pixel, which keeps the ring
                    // symmetric about (100, 100), the corner shared by the four middle pixels.
                    float d = std::hypot(x + 0.5f - 100.0f, y + 0.5f - 100.0f);
                    return d >= 60 && d < 100 ? SDL_Color{255, 255, 255, 255} : SDL_Color{0, 0, 0, 0};
                })));
    return t;
}
} // namespace

TEST(UIRender, TestPanelShowsEachElementWhereAndHowItShould) {
    DrawnUI f;
    auto panel = Instantiate(*PanelTemplate(), &f.root());
    ASSERT_TRUE(panel);
    f.Frames(2);
    // The picture is also kept in the build directory, so a failed probe can be looked at by eye.
    std::string png = std::string(BP_BUILD_DIR) + "/ui_test_panel.png";
    ASSERT_TRUE(f.render->SaveScreenshot(png));
    SDL_Surface* shot = f.Shot();
    ASSERT_TRUE(shot);

    // Read from a default Button, since the panel sets no colours of its own; the expected tint
    // follows if that default changes.
    const Color disabled = Button().disabledColor;
    const Color groupRed = Over({1, 0, 0, 1}, kBackground, 0.5f);
    // Probes sit close to the edges that matter. The bar starts at x 100 and 0.3 of 600 ends at
    // 280, hence 275 and 290. The ring is centred on (850, 470), and three quarters clockwise from
    // the top end at nine o'clock, hence rows 476 and 462. The strip's child is 800 wide in a mask
    // 300 wide, so it would show on both sides if it were not clipped.
    struct Probe {
        const char* what;
        int x, y;
        Rgb want;
    } probes[] = {
        {"background", 20, 20, Of(kBackground)},
        {"image top-left is red", 150, 170, {255, 0, 0}},
        {"image top-right is green", 250, 170, {0, 255, 0}},
        {"image bottom-left is blue", 150, 270, {0, 0, 255}},
        {"image bottom-right is white", 250, 270, {255, 255, 255}},
        {"bar filled near its start", 110, 490, {255, 255, 0}},
        {"bar filled up to 30%", 275, 490, {255, 255, 0}},
        {"bar empty past 30%", 290, 490, Of(kBackground)},
        {"bar empty at its end", 690, 490, Of(kBackground)},
        {"ring: just clockwise of the top", 856, 390, {0, 255, 0}},
        {"ring: upper right", 906, 414, {0, 255, 0}},
        {"ring: lower right", 906, 526, {0, 255, 0}},
        {"ring: lower left", 794, 526, {0, 255, 0}},
        {"ring: just below nine o'clock", 772, 476, {0, 255, 0}},
        {"ring: just above nine o'clock (not swept)", 772, 462, Of(kBackground)},
        {"ring: upper left (not swept)", 794, 414, Of(kBackground)},
        {"ring: just anticlockwise of the top", 844, 390, Of(kBackground)},
        {"ring: the hole", 850, 470, Of(kBackground)},
        {"disabled button is tinted", 850, 770, Of(Over(disabled, kBackground, disabled.a))},
        {"masked strip child inside the mask", 250, 1020, {255, 0, 255}},
        {"mask graphic around the child", 250, 980, {128, 128, 128}},
        {"strip child clipped away right of the mask", 450, 1020, Of(kBackground)},
        {"strip child clipped away left of the mask", 80, 1020, Of(kBackground)},
        {"half-transparent group", 520, 990, Of(groupRed)},
        // The group fades as one picture: its opaque child hides the red beneath it.
        {"inside the group, its child too", 600, 1020, Of(Over({1, 1, 1, 1}, kBackground, 0.5f))},
    };
    // The probe inside the group tells the two ways of fading apart. Fading the finished picture
    // gives white at half over the background, a red channel of 0.55 or about 140; fading red and
    // white separately would give 0.775, about 198.
    for (auto& p : probes) {
        Rgb got = PixelAt(shot, p.x, p.y);
        EXPECT_TRUE(Near(got, p.want))
            << p.what << " at " << p.x << "," << p.y << ": " << got << " want " << p.want;
    }

    // The text: light pixels only inside its box, centred on it.
    int minX = 10000, maxX = -1, minY = 10000, maxY = -1, outside = 0;
    // The scan reaches 30 rows and 40 columns past the label's box (x 100–700, rows 720–820) to
    // catch text that spills out. It stops at 740 because the button begins at 750.
    for (int y = 690; y < 850; ++y)
        for (int x = 60; x < 740; ++x) {
            Rgb c = PixelAt(shot, x, y);
            // The background is dark in red and green, so testing these two channels is enough to
            // pick out the text and drop its faint edges.
            if (c.r < 160 || c.g < 160) continue;
            if (x < 100 || x >= 700 || y < 720 || y >= 820) ++outside;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    EXPECT_EQ(outside, 0);
    // This has to come before the centre checks: with no light pixel found, the starting values
    // 10000 and −1 would give meaningless middles.
    ASSERT_GE(maxX, 0) << "no text drawn";
    EXPECT_NEAR((minX + maxX) / 2.0, 400, 6);
    EXPECT_NEAR((minY + maxY) / 2.0, 770, 12);
    EXPECT_GT(maxX - minX, 4 * 40) << "four Chinese glyphs of 48 pixels and the version";
    EXPECT_LT(maxX - minX, 400);
    SDL_FreeSurface(shot);
    // Calling front() on the empty list is no danger here, because gtest evaluates the streamed
    // message only when the check fails.
    EXPECT_TRUE(f.errors.empty()) << f.errors.front();
}

TEST(UIRender, TextAlignmentPlacesTheLinesInTheRectangle) {
    const Text::Alignment aligns[] = {Text::Alignment::UpperLeft, Text::Alignment::MiddleCenter,
                                      Text::Alignment::LowerRight};
    // Box: screen x 340–740, y 860–1060.
    struct Extent {
        // The extents are kept outside the loop so that all three alignments can be compared with
        // the box after their fixtures are gone. The starting values are reversed on purpose: the
        // first lit pixel replaces all four.
        int minX = 10000, maxX = -1, minY = 10000, maxY = -1;
    } seen[3];
    for (int i = 0; i < 3; ++i) {
        DrawnUI f;
        auto box = f.Element("t", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {400, 200});
        auto text = box->AddComponent<Text>();
        text->setText("当前\n版本");
        text->setFontSize(40);
        text->setAlignment(aligns[i]);
        f.Frames(1);
        SDL_Surface* shot = f.Shot();
        ASSERT_TRUE(shot);
        // The scan goes beyond the box by 40 columns and 60 rows; otherwise text that left the box
        // would go unseen and the limits below would pass.
        for (int y = 800; y < 1120; ++y)
            for (int x = 300; x < 780; ++x) {
                Rgb c = PixelAt(shot, x, y);
                // Nothing but the text is drawn over a black world, so one channel is enough to
                // find it.
                if (c.r < 128) continue;
                seen[i].minX = std::min(seen[i].minX, x), seen[i].maxX = std::max(seen[i].maxX, x);
                seen[i].minY = std::min(seen[i].minY, y), seen[i].maxY = std::max(seen[i].maxY, y);
            }
        SDL_FreeSurface(shot);
        ASSERT_GE(seen[i].maxX, 0);
        EXPECT_GE(seen[i].minX, 340);
        EXPECT_LE(seen[i].maxX, 740);
        EXPECT_GE(seen[i].minY, 860);
        EXPECT_LE(seen[i].maxY, 1060);
        EXPECT_GT(seen[i].maxY - seen[i].minY, 60) << "two lines";
    }
    // The left edge of the box is 340 and its top 860, so the text must start within 10 columns
    // and 15 rows of that corner. The LowerRight checks further down do the same against 740 and
    // 1060.
    EXPECT_LT(seen[0].minX, 350) << "left";
    EXPECT_LT(seen[0].minY, 875) << "upper";
    EXPECT_NEAR((seen[1].minX + seen[1].maxX) / 2.0, 540, 6);
    EXPECT_NEAR((seen[1].minY + seen[1].maxY) / 2.0, 960, 12);
    EXPECT_GT(seen[2].maxX, 730) << "right";
    EXPECT_GT(seen[2].maxY, 1040) << "lower";
}

TEST(TextCache, RepeatedStringsAreRenderedOnce) {
    DrawnUI f;
    // The cache is shared by the whole process, so earlier tests may have filled it. It is
    // emptied, and the counter is then read as a starting point, so only differences from it are
    // compared.
    TextCache::Shared().Clear();
    size_t before = TextCache::Shared().renderCount();
    std::vector<Ref<Text>> texts;
    // Ten elements to a row, 100 units apart, keep all hundred on the canvas. Even values of i
    // still run through all five remainders of i % 5, so each of the five level numbers appears.
    for (int i = 0; i < 100; ++i) {
        auto go = f.Element("t" + std::to_string(i), {0, 0}, {0, 0}, {0, 0},
                            {float(i % 10) * 100, float(i / 10) * 100}, {100, 40});
        auto t = go->AddComponent<Text>();
        t->setText(i % 2 ? "当前版本:1.0" : "第" + std::to_string(i % 5) + "关\n完成");
        t->setFontSize(24);
        texts.push_back(t);
    }
    f.Frames(1);
    // "当前版本:1.0", "完成" and "第0关" … "第4关".
    EXPECT_EQ(TextCache::Shared().renderCount() - before, 7u);
    f.Frames(3);
    EXPECT_EQ(TextCache::Shared().renderCount() - before, 7u) << "nothing rasterised after the first frame";
    // Only the new line is missing from the cache, so exactly one more rendering is expected.
    texts[0]->setText("第9关");
    f.Frames(1);
    EXPECT_EQ(TextCache::Shared().renderCount() - before, 8u);

    // Different Chinese glyphs give different pictures (the font has them), of about the size.
    auto a = TextCache::Shared().GetLine("当", 48), b = TextCache::Shared().GetLine("前", 48);
    ASSERT_TRUE(a.texture && b.texture);
    EXPECT_NEAR(a.width, 48, 6);
    // A font without these characters would typically draw the same placeholder for both, and
    // hardly any pixel would differ. Only the area common to both pictures is compared, which
    // keeps the reads inside each texture.
    int differ = 0;
    for (int y = 0; y < std::min(a.height, b.height); ++y)
        for (int x = 0; x < std::min(a.width, b.width); ++x)
            differ += std::abs(a.texture->GetPixel(x, y).a - b.texture->GetPixel(x, y).a) > 0.5f;
    EXPECT_GT(differ, 50);
    EXPECT_FALSE(TextCache::FontPath().empty());
}

TEST(UIRender, HiddenInactiveAndZeroAlphaElementsDrawNothing) {
    DrawnUI f;
    // Box positions count from the canvas centre with y up: (200, 0) is pixel (740, 960), and (0,
    // 300) is row 660. This first box stays visible and proves that the frame was drawn at all,
    // since the other probes expect black.
    auto a = f.Box("a", {0, 0}, {100, 100});
    auto b = f.Box("b", {200, 0}, {100, 100});
    auto c = f.Box("c", {-200, 0}, {100, 100});
    a->GetComponent<Image>()->setColor({1, 0, 0, 1});
    b->SetActive(false);
    c->AddComponent<CanvasGroup>()->setAlpha(0);
    auto empty = f.Box("filled0", {0, 300}, {100, 100})->GetComponent<Image>();
    empty->setType(Image::Type::Filled);
    empty->setFillAmount(0);
    f.Frames(1);
    SDL_Surface* shot = f.Shot();
    ASSERT_TRUE(shot);
    EXPECT_TRUE(Near(PixelAt(shot, 540, 960), {255, 0, 0}));
    EXPECT_TRUE(Near(PixelAt(shot, 740, 960), {0, 0, 0}));
    EXPECT_TRUE(Near(PixelAt(shot, 340, 960), {0, 0, 0}));
    EXPECT_TRUE(Near(PixelAt(shot, 540, 660), {0, 0, 0}));
    SDL_FreeSurface(shot);
}

TEST(UIRender, FillMethodsOriginsAndDirections) {
    // A 200 × 200 white square centred on the screen (x 440–640, y 860–1060), filled by 0.25.
    struct Probe {
        int x, y;
        bool lit;
    };
    // clang-format off
    struct Case {
        // A quarter of 200 is 50 pixels, so the linear fills end at x 590, row 1010 and row 910,
        // with probes on both sides of each end. For radial fills the origins are 0 bottom, 1
        // right and 3 left. Anticlockwise from the bottom and clockwise from the right both sweep
        // the lower-right quarter, and clockwise from the left sweeps the upper-left.
        const char* what;
        Image::FillMethod method;
        int origin;
        bool clockwise;
        std::vector<Probe> probes;
    } cases[] = {
        {"horizontal from the right", Image::FillMethod::Horizontal, 1, true,
         {{630, 960, true}, {595, 960, true}, {580, 960, false}, {450, 960, false}}},
        {"vertical from the bottom", Image::FillMethod::Vertical, 0, true,
         {{540, 1050, true}, {540, 1015, true}, {540, 1000, false}, {540, 870, false}}},
        {"vertical from the top", Image::FillMethod::Vertical, 1, true,
         {{540, 870, true}, {540, 905, true}, {540, 920, false}, {540, 1050, false}}},
        {"radial from the bottom, anticlockwise", Image::FillMethod::Radial360, 0, false,
         {{560, 1050, true}, {630, 980, true}, {520, 1050, false}, {630, 940, false}, {450, 900, false}}},
        {"radial from the right, clockwise", Image::FillMethod::Radial360, 1, true,
         {{630, 980, true}, {560, 1050, true}, {630, 940, false}, {520, 1050, false}}},
        {"radial from the left, clockwise", Image::FillMethod::Radial360, 3, true,
         {{450, 940, true}, {520, 870, true}, {450, 980, false}, {560, 870, false}}},
    };
    // clang-format on
    for (auto& c : cases) {
        DrawnUI f;
        auto img = f.Box("fill", {0, 0}, {200, 200})->GetComponent<Image>();
        img->setType(Image::Type::Filled);
        img->setFillMethod(c.method);
        img->setFillOrigin(c.origin);
        img->setFillClockwise(c.clockwise);
        img->setFillAmount(0.25f);
        f.Frames(1);
        SDL_Surface* shot = f.Shot();
        ASSERT_TRUE(shot);
        for (auto& p : c.probes) {
            Rgb got = PixelAt(shot, p.x, p.y);
            EXPECT_TRUE(Near(got, p.lit ? Rgb{255, 255, 255} : Rgb{0, 0, 0}))
                << c.what << " at " << p.x << "," << p.y << ": " << got;
        }
        SDL_FreeSurface(shot);
    }
    // Bad values are kept in range.
    Image img;
    img.setFillAmount(1.5f);
    EXPECT_EQ(img.fillAmount(), 1.0f);
    // Comparisons with NaN are false, so a clamp made of comparisons alone can let it through; the
    // setter has to turn it into 0.
    img.setFillAmount(std::nanf(""));
    EXPECT_EQ(img.fillAmount(), 0.0f);
}

TEST(UIRender, ScreenSpaceCameraCanvasDrawsTheSameAndLivesInWorldUnits) {
    DrawnUI f;
    auto cam = GameObject::Create("Main Camera");
    cam->setTag("MainCamera");
    cam->transform().setLocalPosition({3, 2, -10});
    cam->AddComponent<Camera>()->backgroundColor = {0, 0, 0, 1};
    f.canvas->GetComponent<Canvas>()->setRenderMode(Canvas::RenderMode::ScreenSpaceCamera);
    auto box = f.Element("box", {0, 0}, {0, 0}, {0, 0}, {100, 1600}, {200, 200});
    box->AddComponent<Image>()->setColor({0, 1, 0, 1});
    // Declared after the fixture, so it is destroyed first, while the button it listens to still
    // exists.
    Clicks clicks(*box->AddComponent<Button>());
    f.Frames(1);
    // World: the canvas centre sits on the camera, 100 canvas units a world unit.
    auto w = RT(box).worldCorners();
    // The box's left edge is 100 − 540 = −440 canvas units from the centre, or −4.4 world units,
    // and its bottom edge is 1600 − 960 = 640 units up, or 6.4. Both are added to the camera's
    // position.
    EXPECT_NEAR(w[0].x, 3 - 4.4f, 1e-3);
    EXPECT_NEAR(w[0].y, 2 + 6.4f, 1e-3);
    EXPECT_NEAR(w[2].x - w[0].x, 2.0f, 1e-3);
    SDL_Surface* shot = f.Shot();
    ASSERT_TRUE(shot);
    EXPECT_TRUE(Near(PixelAt(shot, 200, 220), {0, 255, 0}));
    EXPECT_TRUE(Near(PixelAt(shot, 320, 220), {0, 0, 0}));
    SDL_FreeSurface(shot);
    // The tap is given in screen pixels with y down, the same point probed above, so input has to
    // map through the camera just as drawing does.
    f.Tap({200, 220});
    EXPECT_EQ(clicks.count, 1);
    // The camera moves (a scrolled board): the canvas follows it.
    cam->transform().setLocalPosition({-1, 0, -10});
    // A frame runs between moving the camera and reading the corner, so the canvas can take up its
    // new place: −1 − 4.4 = −5.4.
    f.Frames(1);
    EXPECT_NEAR(RT(box).worldCorners()[0].x, -1 - 4.4f, 1e-3);
}

TEST(UIRender, TranslucentGroupsAreDrawnAsLayers) {
    DrawnUI f;
    // A fading group holding a nested fading group: one layer around both.
    auto outer = f.Box("outer", {-300, 0}, {200, 200});
    outer->AddComponent<CanvasGroup>()->setAlpha(0.5f);
    auto nested = f.Box("nested", {0, 0}, {100, 100}, &outer->transform());
    nested->AddComponent<CanvasGroup>()->setAlpha(0.5f);
    f.Box("deeper", {0, 0}, {50, 50}, &nested->transform());
    f.Box("plain", {0, 300}, {100, 100}); // no group: no layer
    // A group inside that ignores the fading one cannot be part of its picture.
    auto fading = f.Box("fading", {300, 0}, {200, 200});
    fading->GetComponent<Image>()->setColor({1, 0, 0, 1});
    fading->AddComponent<CanvasGroup>()->setAlpha(0.5f);
    auto own = f.Box("own", {0, 0}, {100, 100}, &fading->transform());
    own->AddComponent<CanvasGroup>()->ignoreParentGroups = true;
    f.Frames(1);
    const auto& layers = UIGraph::Shared().layers();
    // The nested group adds no layer of its own and the plain box needs none, which leaves one for
    // outer and one for fading.
    ASSERT_EQ(layers.size(), 2u);
    // first and end form a half-open range of drawn elements, so their difference is the number of
    // elements in the layer.
    EXPECT_EQ(layers[0].end - layers[0].first, 3u) << "outer, nested and deeper";
    EXPECT_TRUE(layers[0].composable);
    EXPECT_FLOAT_EQ(layers[0].opacity, 0.5f);
    EXPECT_EQ(layers[1].end - layers[1].first, 2u);
    EXPECT_FALSE(layers[1].composable);
    SDL_Surface* shot = f.Shot();
    ASSERT_TRUE(shot);
    // Drawn element by element: the ignoring child at full strength over its faded parent.
    EXPECT_TRUE(Near(PixelAt(shot, 840, 960), {255, 255, 255}));
    // This point lies in the red box (x 740–940, rows 860–1060) but outside its child (x 790–890,
    // rows 910–1010), so only the faded red shows.
    EXPECT_TRUE(Near(PixelAt(shot, 760, 880), Of(Over({1, 0, 0, 1}, {0, 0, 0, 1}, 0.5f))));
    // The nested group's child: white over white inside the layer, faded once as a whole.
    EXPECT_TRUE(Near(PixelAt(shot, 240, 960), Of(Over({1, 1, 1, 1}, {0, 0, 0, 1}, 0.5f))));
    SDL_FreeSurface(shot);
}
