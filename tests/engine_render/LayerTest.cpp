// Layers of the software target: a group's draws composed on their own and faded as one picture,
// the composed picture kept while the draws stay the same, and the misuses that must not draw
// into the wrong place.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "engine/render/BlendRows.h"
#include "engine/render/Renderer.h"
#include "engine/render/RowWorkers.h"
#include "engine/render/Texture.h"

namespace {
using engine::BlendRows;
using engine::Color;
using engine::PixelRect;
using engine::Renderer;

// x·y/255 rounded down, as the blends compute it.
int Mul(int x, int y) { return x * y / 255; }

// A software target with its renderer; one frame at a time.
struct Target {
    Target() {
        surface = SDL_CreateRGBSurfaceWithFormat(0, Renderer::kReferenceWidth, Renderer::kReferenceHeight, 32,
                                                 SDL_PIXELFORMAT_ARGB8888);
        sdl = SDL_CreateSoftwareRenderer(surface);
        renderer = std::make_unique<Renderer>(sdl);
        renderer->SetDirectTarget(surface);
    }
    ~Target() {
        renderer.reset();
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
    }
    // Blue background; inside a layer at `opacity`: a red square with a white one on it.
    void Frame(float opacity, Color inner = Color::White(), bool layer = true) {
        renderer->BeginFrame({0, 0, 1, 1});
        const bool pushed = layer && renderer->PushLayer(7, opacity);
        const float k = pushed ? 1.0f : opacity;
        renderer->FillRect({100, 100, 200, 200}, {1, 0, 0, k});
        renderer->FillRect({150, 150, 50, 50}, {inner.r, inner.g, inner.b, inner.a * k});
        if (pushed) renderer->PopLayer();
        renderer->EndFrame();
        SDL_RenderFlush(sdl);
    }
    rt::Rgba At(int x, int y) const { return rt::PixelAt(surface, x, y); }

    SDL_Surface* surface;
    SDL_Renderer* sdl;
    std::unique_ptr<Renderer> renderer;
};

void ExpectPixel(const rt::Rgba& got, const rt::Rgba& want, const char* what) {
    EXPECT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b) << what << ": " << got << " want " << want;
}

TEST(Layer, FadesItsDrawsAsOnePicture) {
    Target t;
    t.Frame(0.5f);
    const int k = 128; // 0.5 as a byte
    // The white square hides the red one inside the layer: the board shows through it once.
    ExpectPixel(t.At(170, 170), {Mul(255, k), Mul(255, k), Mul(255, k) + Mul(255, 255 - k), 255}, "white on red");
    ExpectPixel(t.At(120, 120), {Mul(255, k), 0, Mul(255, 255 - k), 255}, "red alone");
    ExpectPixel(t.At(50, 50), {0, 0, 255, 255}, "outside the layer");
    // Drawn without a layer, the child blends over its faded parent instead.
    t.Frame(0.5f, Color::White(), false);
    EXPECT_NE(t.At(170, 170).b, Mul(255, k) + Mul(255, 255 - k));
}

TEST(Layer, ComposedPictureIsKeptWhileTheDrawsStayTheSame) {
    Target t;
    struct Step {
        const char* what;
        float opacity;
        Color inner;
        bool layer;
        int composed; // so far
    };
    const Step steps[] = {
        {"first frame composes", 0.2f, Color::White(), true, 1},
        {"a fade step reuses it", 0.6f, Color::White(), true, 1},
        {"and another", 0.9f, Color::White(), true, 1},
        {"a changed draw composes again", 0.9f, {0, 1, 0, 1}, true, 2},
        {"a frame without the layer", 0.9f, {0, 1, 0, 1}, false, 2},
        {"an unused layer was forgotten", 0.9f, {0, 1, 0, 1}, true, 3},
        // At full opacity a layer is composed once it drew the same twice, drawn straight till then.
        {"shown: changed, drawn straight", 1.0f, Color::White(), true, 3},
        {"shown: the same again, composed", 1.0f, Color::White(), true, 4},
        {"shown: and kept", 1.0f, Color::White(), true, 4},
        {"shown: fading out keeps it too", 0.5f, Color::White(), true, 4},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        t.Frame(s.opacity, s.inner, s.layer);
        EXPECT_EQ(t.renderer->layersComposed(), s.composed);
        // Whatever was reused, the picture is the one of this frame's opacity.
        const int k = static_cast<int>(s.opacity * 255 + 0.5f);
        if (s.layer)
            ExpectPixel(t.At(120, 120), {Mul(255, k), 0, Mul(255, 255 - k), 255}, "red at this frame's opacity");
    }
}

TEST(Layer, NewPixelsOfATextureComposeAgain) {
    Target t;
    auto texture = engine::Texture::CreateSolid(4, 4, {1, 0, 0, 1});
    const std::array<engine::Vec2, 4> quad{engine::Vec2{10, 10}, {50, 10}, {50, 50}, {10, 50}};
    auto frame = [&] {
        t.renderer->BeginFrame({0, 0, 0, 1});
        ASSERT_TRUE(t.renderer->PushLayer(1, 0.5f));
        t.renderer->DrawQuad(texture.get(), quad, Color::White());
        t.renderer->PopLayer();
        t.renderer->EndFrame();
    };
    frame();
    EXPECT_EQ(t.At(20, 20).r, Mul(255, 128));
    SDL_FillRect(texture->surface(), nullptr, SDL_MapRGBA(texture->surface()->format, 0, 255, 0, 255));
    texture->ReleaseGpu();
    frame();
    EXPECT_EQ(t.renderer->layersComposed(), 2);
    ExpectPixel(t.At(20, 20), {0, Mul(255, 128), 0, 255}, "the new pixels");
}

// A window as the game draws one: a dim over the whole layer (or none), a panel picture at its own
// size (opaque inside, half transparent at its rim, clear in its corners), a badge on it and a
// mark reaching past it. Composed as it is and behind a first draw that draws nothing (which
// takes the plain way: every row cleared, drawn and read), the faded pictures are the same.
TEST(Layer, AWindowComposesAsItsDrawsStack) {
    auto panel = engine::Texture::CreateSolid(120, 90, {0, 0, 0, 0});
    SDL_Surface* ps = panel->surface();
    const SDL_Rect rim{4, 6, 112, 78}, inside{10, 12, 100, 66};
    SDL_FillRect(ps, &rim, SDL_MapRGBA(ps->format, 200, 40, 90, 128));
    SDL_FillRect(ps, &inside, SDL_MapRGBA(ps->format, 30, 160, 220, 255));
    const std::array<engine::Vec2, 4> at{engine::Vec2{200, 300}, {320, 300}, {320, 390}, {200, 390}};
    auto frame = [&](Target& t, bool dim, bool nothingFirst) {
        t.renderer->BeginFrame({0.1f, 0.7f, 0.3f, 1});
        ASSERT_TRUE(t.renderer->PushLayer(5, 0.6f));
        if (nothingFirst) t.renderer->FillRect({250, 320, 4, 4}, {1, 1, 1, 0});
        if (dim) t.renderer->FillRect({0, 0, 1080, 1920}, {0.05f, 0.02f, 0.1f, 0.55f});
        t.renderer->DrawQuad(panel.get(), at, Color::White());
        t.renderer->FillRect({230, 330, 20, 10}, {1, 1, 0.2f, 0.8f});
        t.renderer->FillRect({300, 370, 90, 40}, {0.9f, 0.3f, 0.1f, 1});
        t.renderer->PopLayer();
        t.renderer->EndFrame();
        SDL_RenderFlush(t.sdl);
    };
    for (bool dim : {true, false}) {
        SCOPED_TRACE(dim ? "dimmed" : "not dimmed");
        Target plain, window;
        frame(plain, dim, true);
        frame(window, dim, false);
        int differ = 0;
        for (int y = 0; y < Renderer::kReferenceHeight; ++y) {
            const auto* a = static_cast<const uint8_t*>(plain.surface->pixels) + y * plain.surface->pitch;
            const auto* b = static_cast<const uint8_t*>(window.surface->pixels) + y * window.surface->pitch;
            if (std::memcmp(a, b, static_cast<size_t>(Renderer::kReferenceWidth) * 4) == 0) continue;
            for (int x = 0; x < Renderer::kReferenceWidth && differ < 5; ++x)
                if (std::memcmp(a + x * 4, b + x * 4, 4) != 0 && differ++ < 5)
                    ADD_FAILURE() << "at " << x << "," << y << ": " << window.At(x, y) << " want " << plain.At(x, y);
        }
        EXPECT_EQ(differ, 0);
        EXPECT_EQ(window.renderer->layersComposed(), 1);
    }
}

// A picture of runs of every length (single pixels as in a gradient, and runs long enough to be
// blended as fills), of every alpha, faded over a striped board: each pixel as the plain blend
// of the picture's premultiplied pixel at the layer's opacity gives it.
TEST(Layer, RunsOfEveryLengthFadeAsThePlainBlend) {
    const int pw = 400, ph = 40, px = 100, py = 500, k = 153; // 0.6 as a byte
    auto picture = engine::Texture::CreateSolid(pw, ph, {0, 0, 0, 0});
    SDL_Surface* ps = picture->surface();
    std::mt19937 rng(11);
    auto next = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    std::vector<uint32_t> straight(static_cast<size_t>(pw * ph)); // ARGB
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw;) {
            const int run = std::min(next(2) ? 1 + static_cast<int>(next(4)) : 60 + static_cast<int>(next(80)), pw - x);
            const uint32_t alphas[] = {0, 255, next(256)};
            const uint32_t v = alphas[next(3)] << 24 | next(0x1000000u);
            const SDL_Rect r{x, y, run, 1};
            SDL_FillRect(ps, &r, SDL_MapRGBA(ps->format, v >> 16 & 0xff, v >> 8 & 0xff, v & 0xff, v >> 24));
            std::fill_n(straight.begin() + y * pw + x, run, v);
            x += run;
        }
    const std::array<engine::Vec2, 4> at{engine::Vec2{px, py}, {px + pw, py}, {px + pw, py + ph}, {px, py + ph}};
    Target t;
    auto board = [&] {
        t.renderer->BeginFrame({0, 0, 0, 1});
        for (int y = py; y < py + ph; y += 3)
            t.renderer->FillRect({0, static_cast<float>(y), 1080, 3}, {(y % 7) / 7.0f, 0.3f, (y % 5) / 5.0f, 1});
    };
    board();
    t.renderer->EndFrame();
    SDL_RenderFlush(t.sdl);
    std::vector<rt::Rgba> under;
    for (int y = py; y < py + ph; ++y)
        for (int x = px; x < px + pw; ++x)
            under.push_back(t.At(x, y));
    board();
    ASSERT_TRUE(t.renderer->PushLayer(4, k / 255.0f));
    t.renderer->DrawQuad(picture.get(), at, Color::White());
    t.renderer->PopLayer();
    t.renderer->EndFrame();
    SDL_RenderFlush(t.sdl);
    int wrong = 0;
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) {
            const uint32_t s = straight[static_cast<size_t>(y * pw + x)], a = s >> 24;
            const uint32_t v = BlendRows::Scale((BlendRows::Scale(s, a) & 0xffffffu) | a << 24, k);
            const rt::Rgba& d = under[static_cast<size_t>(y * pw + x)];
            const uint32_t back = 0xff000000u | uint32_t(d.r) << 16 | uint32_t(d.g) << 8 | uint32_t(d.b);
            const uint32_t want = v + BlendRows::Scale(back, 255 - (v >> 24));
            const rt::Rgba got = t.At(px + x, py + y);
            const rt::Rgba w{int(want >> 16 & 0xff), int(want >> 8 & 0xff), int(want & 0xff), 255};
            if ((got.r != w.r || got.g != w.g || got.b != w.b) && wrong++ < 5)
                ADD_FAILURE() << "at " << x << "," << y << ": " << got << " want " << w;
        }
    EXPECT_EQ(wrong, 0);
}

// A window over the whole screen is blended by two threads: the same bytes as by one, over a
// board whose rows all differ.
TEST(Layer, BlendedByTwoThreadsAsByOne) {
    auto panel = engine::Texture::CreateSolid(300, 200, {0.2f, 0.5f, 0.9f, 0.7f});
    SDL_Surface* ps = panel->surface();
    for (int y = 0; y < 200; y += 3) {
        const SDL_Rect line{0, y, 300, 1};
        SDL_FillRect(ps, &line, SDL_MapRGBA(ps->format, static_cast<Uint8>(y), 90, 200, static_cast<Uint8>(255 - y)));
    }
    const std::array<engine::Vec2, 4> at{engine::Vec2{100, 700}, {400, 700}, {400, 900}, {100, 900}};
    auto frame = [&](Target& t) {
        t.renderer->BeginFrame({0, 0, 0, 1});
        for (int y = 0; y < Renderer::kReferenceHeight; y += 7)
            t.renderer->FillRect({0, static_cast<float>(y), 1080, 7}, {(y % 251) / 251.0f, (y % 13) / 13.0f, 0.5f, 1});
        ASSERT_TRUE(t.renderer->PushLayer(9, 0.4f));
        t.renderer->FillRect({0, 0, 1080, 1920}, {0, 0, 0, 0.6f});
        t.renderer->DrawQuad(panel.get(), at, Color::White());
        t.renderer->PopLayer();
        t.renderer->EndFrame();
        SDL_RenderFlush(t.sdl);
    };
    Target one, two;
    engine::RowWorkers::SetHelped(false);
    frame(one);
    engine::RowWorkers::SetHelped(true);
    frame(two);
    for (int y = 0; y < Renderer::kReferenceHeight; ++y) {
        const auto* a = static_cast<const uint8_t*>(one.surface->pixels) + y * one.surface->pitch;
        const auto* b = static_cast<const uint8_t*>(two.surface->pixels) + y * two.surface->pitch;
        ASSERT_EQ(std::memcmp(a, b, static_cast<size_t>(Renderer::kReferenceWidth) * 4), 0) << "row " << y;
    }
    ExpectPixel(two.At(50, 50), one.At(50, 50), "a pixel of the dim");
    EXPECT_NE(two.At(50, 50).r, two.At(50, 60).r) << "the board's rows differ under the dim";
}

TEST(Layer, ClipsNestingAndMisuse) {
    rt::LogCapture log;
    Target t;
    // A layer inside a clip blends only inside it.
    t.renderer->BeginFrame({0, 0, 0, 1});
    t.renderer->PushClip({0, 0, 60, 1920});
    ASSERT_TRUE(t.renderer->PushLayer(1, 1.0f));
    EXPECT_FALSE(t.renderer->PushLayer(2, 0.5f)) << "one layer at a time";
    t.renderer->FillRect({0, 0, 100, 100}, {1, 1, 1, 1});
    t.renderer->PopLayer();
    t.renderer->PopClip();
    t.renderer->PopLayer();
    EXPECT_TRUE(log.Has("PopLayer without PushLayer"));
    // A layer left open is closed, logged, and still drawn.
    ASSERT_TRUE(t.renderer->PushLayer(3, 1.0f));
    t.renderer->FillRect({0, 200, 100, 100}, {1, 1, 1, 1});
    t.renderer->EndFrame();
    EXPECT_TRUE(log.Has("left a layer open"));
    ExpectPixel(t.At(30, 30), {255, 255, 255, 255}, "inside the clip");
    ExpectPixel(t.At(80, 30), {0, 0, 0, 255}, "outside the clip");
    ExpectPixel(t.At(80, 250), {255, 255, 255, 255}, "the layer left open");
    // Without a software target there are no layers: the caller fades each draw.
    Renderer none(nullptr);
    EXPECT_FALSE(none.PushLayer(1, 0.5f));
    Renderer noTarget(t.sdl);
    EXPECT_FALSE(noTarget.PushLayer(1, 0.5f));
}

} // namespace
