// Layers of the software target: a group's draws composed on their own and faded as one picture,
// the composed picture kept while the draws stay the same, and the misuses that must not draw
// into the wrong place.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace {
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
