// ui_draw_ratio: one headless software frame (Application::Frame) of a UI of 500 images and 100
// texts whose lines are already cached — layout, canvas traversal, batching, SDL's software
// rasteriser — against a plain SDL loop that clears and draws the same quads and the same text
// textures with SDL_RenderCopyF on the same software renderer.
//
// ui_event_ratio: routing one tap (press and release) through a canvas of 500 buttons, the
// top-most hit being the bottom-most button, so every rectangle is tested twice — against a
// plain loop that hit-tests the same 500 screen rectangles top-down for the press and again for
// the release and calls the click. Both use the layout of the frame last drawn (the per-frame
// build of that list is part of the draw figure).
#include <SDL.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextCache.h"
#include "engine/ui/UIComponents.h"
#include "engine/ui/UILayer.h"

namespace {

constexpr int kImages = 500;
constexpr int kTexts = 100;
constexpr int kButtons = 500;

// A rounded panel picture with soft edges, as UI pictures have.
std::shared_ptr<engine::Texture> Panel() {
    const int n = 64;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, n, n, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float dx = std::max(std::abs(x + 0.5f - n / 2.0f) - 20.0f, 0.0f);
            float dy = std::max(std::abs(y + 0.5f - n / 2.0f) - 20.0f, 0.0f);
            float d = std::sqrt(dx * dx + dy * dy);
            auto a = static_cast<Uint8>(std::clamp((12.0f - d) * 0.5f, 0.0f, 1.0f) * 255);
            Uint32 px = SDL_MapRGBA(s->format, 230, 230, 240, a);
            std::memcpy(static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4, &px, 4);
        }
    auto t = engine::Texture::FromSurface(s, "panel");
    SDL_FreeSurface(s);
    return t;
}

struct Quad {
    SDL_FRect rect; // screen pixels, top-left origin
    SDL_Color color;
    std::shared_ptr<engine::Texture> texture;
};

engine::Ref<engine::GameObject> Element(const std::string& name, engine::Transform* parent,
                                        engine::Vec2 lowerLeft, engine::Vec2 size) {
    auto go = engine::RectTransform::CreateUIObject(name, parent);
    auto& rt = static_cast<engine::RectTransform&>(go->transform());
    rt.setAnchors({0, 0}, {0, 0});
    rt.setPivot({0, 0});
    rt.setAnchoredPosition(lowerLeft);
    rt.setSizeDelta(size);
    return go;
}

engine::Ref<engine::GameObject> MakeCanvas() {
    auto canvas = engine::RectTransform::CreateUIObject("Canvas");
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::CanvasScaler>();
    return canvas;
}

SDL_Color ToSdl(const engine::Color& c) {
    auto ch = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

// 500 images and 100 texts on one canvas, drawn headless.
struct DrawScene {
    DrawScene() {
        engine::Clock::UseVirtual(true);
        engine::Random::InitState(7);
        engine::RegisterUIComponents();
        render = engine::RenderSystem::Create(engine::RenderSystem::Mode::Headless);
        app.AddSystem(render);
        render->AddLayer(std::make_shared<engine::UILayer>());
        app.AddSystem(std::make_shared<engine::EventSystem>()); // idle pointer, as in a frame of play
        auto canvas = MakeCanvas();
        auto sprite = engine::Sprite::FromTexture(Panel());
        for (int i = 0; i < kImages; ++i) {
            engine::Vec2 pos{engine::Random::Range(0.0f, 1000.0f), engine::Random::Range(0.0f, 1840.0f)};
            engine::Vec2 size{engine::Random::Range(40.0f, 120.0f), engine::Random::Range(40.0f, 120.0f)};
            engine::Color tint{engine::Random::Range(0.3f, 1.0f), engine::Random::Range(0.3f, 1.0f),
                               engine::Random::Range(0.3f, 1.0f), 1.0f};
            auto go = Element("img", &canvas->transform(), pos, size);
            auto img = go->AddComponent<engine::Image>();
            img->setSprite(sprite);
            img->setColor(tint);
            quads.push_back(
                {{pos.x, 1920.0f - pos.y - size.y, size.x, size.y}, ToSdl(tint), sprite->texture()});
        }
        const char* strings[] = {"当前版本:1.0", "第1关",     "第2关", "完成",     "继续游戏",
                                 "Build:42",     "得分 1200", "返回",  "重新开始", "下一关"};
        for (int i = 0; i < kTexts; ++i) {
            engine::Vec2 pos{static_cast<float>(i % 5) * 210.0f, static_cast<float>(i / 5) * 90.0f + 20.0f};
            auto go = Element("txt", &canvas->transform(), pos, {200, 60});
            auto text = go->AddComponent<engine::Text>();
            text->setText(strings[i % 10]);
            text->setFontSize(32);
            text->setColor({1, 1, 0.8f, 1});
            texts.push_back({pos, text});
        }
        app.Frame(); // lines rasterised and textures uploaded here, once
        // The same text pictures for the plain loop, placed as the upper-left aligned text is.
        for (auto& [pos, text] : texts) {
            auto line = engine::TextCache::Shared().GetLine(text->text(), 32);
            float top = 1920.0f - (pos.y + 60.0f);
            quads.push_back({{std::round(pos.x), std::round(top), static_cast<float>(line.width),
                              static_cast<float>(line.height)},
                             ToSdl(text->color()),
                             line.texture});
        }
    }
    engine::Application app;
    std::shared_ptr<engine::RenderSystem> render;
    std::vector<std::pair<engine::Vec2, engine::Ref<engine::Text>>> texts;
    std::vector<Quad> quads;
};

DrawScene& TheDrawScene();

void UIFrame(benchmark::State& state) {
    DrawScene& s = TheDrawScene();
    size_t renders = engine::TextCache::Shared().renderCount();
    for (auto _ : state)
        s.app.Frame();
    if (engine::TextCache::Shared().renderCount() != renders)
        state.SkipWithError("text was rasterised again");
    if (s.render->renderer().trianglesThisFrame() < 2 * (kImages + kTexts))
        state.SkipWithError("the UI did not draw every image and text");
}

void PlainSdlDraw(benchmark::State& state) {
    DrawScene& s = TheDrawScene();
    SDL_Renderer* r = s.render->backend().sdlRenderer();
    std::vector<SDL_Texture*> gpu;
    for (auto& q : s.quads) {
        SDL_Texture* t = q.texture->GpuTexture(s.render->renderer());
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        gpu.push_back(t);
    }
    for (auto _ : state) {
        s.render->backend().BeginFrame();
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        for (size_t i = 0; i < s.quads.size(); ++i) {
            const Quad& q = s.quads[i];
            SDL_SetTextureColorMod(gpu[i], q.color.r, q.color.g, q.color.b);
            SDL_SetTextureAlphaMod(gpu[i], q.color.a);
            SDL_RenderCopyF(r, gpu[i], nullptr, &q.rect);
        }
        SDL_RenderFlush(r);
        s.render->backend().EndFrame();
    }
}

// A pointer source the benchmark sets directly.
struct Pointer : engine::PointerSource {
    engine::PointerState state;
    engine::PointerState Read() override { return state; }
};

// 500 buttons of 40 × 40 in a grid; the first one also lies under a press point that no later
// button covers except it, so the scan goes through all of them.
struct EventScene {
    EventScene() {
        engine::Clock::UseVirtual(true);
        engine::RegisterUIComponents();
        events = std::make_shared<engine::EventSystem>(pointer);
        app.AddSystem(events);
        auto canvas = MakeCanvas();
        auto panel = Element("panel", &canvas->transform(), {0, 0}, {1080, 1920});
        for (int i = 0; i < kButtons; ++i) {
            engine::Vec2 pos{static_cast<float>(i % 20) * 50.0f + 20.0f,
                             static_cast<float>(i / 20) * 50.0f + 400.0f};
            if (i == 0) pos = {20, 100};
            auto go = Element("btn", &panel->transform(), pos, {40, 40});
            go->AddComponent<engine::Image>();
            auto b = go->AddComponent<engine::Button>();
            b->onClick.AddListener([this] { ++clicks; });
            rects.push_back({pos.x, 1920.0f - pos.y - 40.0f, 40.0f, 40.0f});
        }
        app.Frame();
        press = {40, 1920.0f - 120.0f};
    }
    engine::Application app;
    std::shared_ptr<Pointer> pointer = std::make_shared<Pointer>();
    std::shared_ptr<engine::EventSystem> events;
    std::vector<engine::PixelRect> rects;
    engine::Vec2 press;
    int clicks = 0;
};

// One Application at a time: each scene is made when its benchmarks first run and dropped when
// the other one is needed.
std::unique_ptr<DrawScene> g_draw;
std::unique_ptr<EventScene> g_events;

DrawScene& TheDrawScene() {
    if (!g_draw) {
        g_events.reset();
        g_draw = std::make_unique<DrawScene>();
    }
    return *g_draw;
}

EventScene& TheEventScene() {
    if (!g_events) {
        g_draw.reset();
        g_events = std::make_unique<EventScene>();
    }
    return *g_events;
}

void UIRouteTap(benchmark::State& state) {
    EventScene& s = TheEventScene();
    s.clicks = 0;
    const engine::PointerState down{s.press, true, true, false}, up{s.press, false, false, true};
    for (auto _ : state) {
        s.events->Process(down);
        s.events->Process(up);
    }
    if (s.clicks != static_cast<int>(state.iterations())) state.SkipWithError("taps did not click");
}

void PlainHitTest(benchmark::State& state) {
    EventScene& s = TheEventScene();
    std::vector<std::function<void()>> onClick(s.rects.size());
    int clicks = 0;
    for (auto& f : onClick)
        f = [&clicks] { ++clicks; };
    auto top = [&](engine::Vec2 p) {
        for (size_t i = s.rects.size(); i-- > 0;) {
            const engine::PixelRect& r = s.rects[i];
            if (p.x >= r.x && p.y >= r.y && p.x <= r.x + r.w && p.y <= r.y + r.h) return static_cast<int>(i);
        }
        return -1;
    };
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.press);
        int pressed = top(s.press);
        benchmark::DoNotOptimize(s.press);
        int released = top(s.press);
        if (pressed >= 0 && pressed == released) onClick[pressed]();
    }
    if (clicks != static_cast<int>(state.iterations())) state.SkipWithError("plain taps did not click");
}

} // namespace

BENCHMARK(UIFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainSdlDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(UIRouteTap)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainHitTest)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    int rc = bench::RunWithFigures(argc, argv,
                                   {{"ui_draw_ratio", "UIFrame", "PlainSdlDraw", 1.3},
                                    {"ui_event_ratio", "UIRouteTap", "PlainHitTest", 3.0}});
    g_draw.reset();
    g_events.reset();
    return rc;
}
