// sprite_draw_ratio: one headless software frame of 2,000 rotated, tinted sprites through the
// engine (Application::Frame: sorting, transforms, batching, SDL's software rasteriser), against
// a plain SDL loop that clears and draws the same quads with SDL_RenderGeometry on the same
// software renderer.
#include <SDL.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "BenchFigures.h"
#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"

namespace {

// Builds one scene of randomly placed sprites and draws it two ways on one renderer. World creates
// the sprites and keeps their position, angle and tint in placed; EngineFrame runs whole engine
// frames over them, while PlainSdlLoop replays placed with the engine's own texture. Both reach
// the scene through TheWorld, so they share its state and whichever runs first builds it.
constexpr int kSprites = 2000;
constexpr int kSize = 64; // texture pixels, shown 1:1 (100 per unit → 0.64 units)

struct Placed {
    float x, y, angleDeg;
    engine::Color tint;
};

// A ball-like picture with soft transparent edges, as game sprites have.
std::shared_ptr<engine::Texture> Ball() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Pixel centres are mapped to -1..1 on both axes: x = 0 gives -0.984 and x = 63 gives
            // 0.984.
            const float dx = (x + 0.5f) / kSize * 2 - 1, dy = (y + 0.5f) / kSize * 2 - 1;
            const float d = std::sqrt(dx * dx + dy * dy);
            // Opaque up to d = 0.875, then fading to nothing at d = 1; d = 0.9 gives 0.8 * 255 =
            // 204. The clamp keeps the corners, where d exceeds 1, from going negative.
            const Uint8 a = static_cast<Uint8>(std::clamp((1.0f - d) * 8.0f, 0.0f, 1.0f) * 255);
            const Uint32 px = SDL_MapRGBA(s->format, static_cast<Uint8>(200 + 55 * (1 - d)), 200, 220, a);
            // Rows are addressed by pitch, since a surface row may be longer than its pixels.
            std::memcpy(static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4, &px, 4);
        }
    auto t = engine::Texture::FromSurface(s, "ball");
    SDL_FreeSurface(s);
    return t;
}

struct World {
    World() {
        engine::Clock::UseVirtual(true);
        // A fixed seed gives the same layout in each run, so timings stay comparable.
        engine::Random::InitState(2024);
        render = engine::RenderSystem::Create(engine::RenderSystem::Mode::Headless);
        app.AddSystem(render);
        auto cam = engine::GameObject::Create("Main Camera");
        cam->setTag("MainCamera");
        cam->transform().setLocalPosition({0, 0, -10});
        cam->AddComponent<engine::Camera>()->backgroundColor = {0.1f, 0.1f, 0.15f, 1};
        texture = Ball();
        auto sprite = engine::Sprite::FromTexture(texture);
        for (int i = 0; i < kSprites; ++i) {
            // Braced initialisers are evaluated left to right, so the random draws always go x, y,
            // angle, red, green, blue.
            Placed p{engine::Random::Range(-5.0f, 5.0f), engine::Random::Range(-9.2f, 9.2f),
                     engine::Random::Range(0.0f, 360.0f),
                     {engine::Random::Range(0.3f, 1.0f), engine::Random::Range(0.3f, 1.0f),
                      engine::Random::Range(0.3f, 1.0f), 1.0f}};
            placed.push_back(p);
            auto go = engine::GameObject::Create("s");
            go->transform().setLocalPosition({p.x, p.y, 0});
            go->transform().setLocalEulerAngles({0, 0, p.angleDeg});
            auto sr = go->AddComponent<engine::SpriteRenderer>();
            sr->setSprite(sprite);
            sr->color = p.tint;
        }
        // One untimed frame, so that work done only on the first frame stays out of the
        // measurements.
        app.Frame();
    }
    engine::Application app;
    std::shared_ptr<engine::RenderSystem> render;
    std::shared_ptr<engine::Texture> texture;
    std::vector<Placed> placed;
};

// Built on the first call, which both benchmarks make before their timing loop, so the set-up is
// not timed.
World& TheWorld() {
    static World world;
    return world;
}

void EngineFrame(benchmark::State& state) {
    World& w = TheWorld();
    for (auto _ : state) w.app.Frame();
    // A frame that left sprites out would be doing less work than the plain loop, and its time
    // would not be comparable.
    if (w.render->worldDrawCount() != kSprites) state.SkipWithError("the engine did not draw every sprite");
}

void PlainSdlLoop(benchmark::State& state) {
    World& w = TheWorld();
    SDL_Renderer* r = w.render->backend().sdlRenderer();
    SDL_Texture* tex = w.texture->GpuTexture(w.render->renderer());
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    // Two triangles, 0-1-2 and 0-2-3, sharing the diagonal from top-left to bottom-right.
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    const float half = kSize * 0.5f;
    for (auto _ : state) {
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        // The camera's background colour in bytes: 0.1 * 255 rounds to 26 and 0.15 * 255 to 38.
        SDL_SetRenderDrawColor(r, 26, 26, 38, 255);
        SDL_RenderClear(r);
        for (const Placed& p : w.placed) {
            const float c = std::cos(p.angleDeg * 0.017453292f), s = std::sin(p.angleDeg * 0.017453292f);
            // World units to pixels, with y flipped: the origin lands at (540, 960) and the point
            // (1, 2) at (640, 760).
            const float cx = 540.0f + p.x * 100.0f, cy = 960.0f - p.y * 100.0f;
            const SDL_Color col{static_cast<Uint8>(p.tint.r * 255 + 0.5f), static_cast<Uint8>(p.tint.g * 255 + 0.5f),
                                static_cast<Uint8>(p.tint.b * 255 + 0.5f), 255};
            // Corners top-left, top-right, bottom-right, bottom-left, turned counter-clockwise
            // on screen (y down).
            const float lx[4] = {-half, half, half, -half}, ly[4] = {half, half, -half, -half};
            const float u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
            SDL_Vertex vert[4];
            for (int k = 0; k < 4; ++k) {
                // The corner is rotated with y up, then subtracted from cy to suit the screen. At
                // 90 degrees the top-left corner (-32, 32) lands at (cx - 32, cy + 32), the bottom
                // left, which is a counter-clockwise turn.
                vert[k].position = {cx + lx[k] * c - ly[k] * s, cy - (lx[k] * s + ly[k] * c)};
                vert[k].color = col;
                vert[k].tex_coord = {u[k], v[k]};
            }
            SDL_RenderGeometry(r, tex, vert, 4, idx, 6);
        }
        // SDL may queue draw calls; flushing makes the rasterising happen inside the timed
        // iteration.
        SDL_RenderFlush(r);
    }
}

} // namespace

// A frame takes about a fifth of a second: a longer minimum gives a few frames to average.
BENCHMARK(EngineFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);
// MinTime(1.0) adds the min_time:1.000 suffix that main uses to look up both results.
BENCHMARK(PlainSdlLoop)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv) {
    return bench::RunWithFigures(
        argc, argv, {{"sprite_draw_ratio", "EngineFrame/min_time:1.000", "PlainSdlLoop/min_time:1.000", 1.2}});
}
