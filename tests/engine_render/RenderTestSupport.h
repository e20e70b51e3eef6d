#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"

namespace rt {

// Collects what the code under test logs at error level.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::vector<std::string> errors;
    bool Has(const std::string& part) const;

private:
    engine::Log::Sink old_;
};

// A fresh folder for this test's files under the build tree.
std::filesystem::path TempDir();

struct Rgba {
    int r, g, b, a;
};
std::ostream& operator<<(std::ostream& os, const Rgba& c);
Rgba ToRgba(const engine::Color& c);
// The pixel at (x, y) of an RGBA32 (or any) surface.
Rgba PixelAt(SDL_Surface* s, int x, int y);
// Largest channel difference (r, g, b).
int Diff(const Rgba& a, const Rgba& b);

// Where a world point lands on the reference picture for a camera at (0, 0) with size 9.6:
// written out here instead of asking the camera, so the camera is checked too.
inline int PxX(float worldX) { return static_cast<int>(540.0f + worldX * 100.0f); }
inline int PxY(float worldY) { return static_cast<int>(960.0f - worldY * 100.0f); }

// 200 × 200: red top-left, green top-right, blue bottom-left, white bottom-right.
std::shared_ptr<engine::Texture> Checker();

// Adds a sprite object showing `texture` (whole, pivot centre unless given).
engine::Ref<engine::GameObject> AddSprite(const std::string& name, std::shared_ptr<engine::Texture> texture,
                                          engine::Vec3 position, const engine::Color& color = engine::Color::White(),
                                          engine::Vec3 euler = {0, 0, 0}, engine::Vec3 scale = {1, 1, 1},
                                          int sortingOrder = 0, engine::Transform* parent = nullptr,
                                          engine::Vec2 pivot = {0.5f, 0.5f});
engine::Ref<engine::GameObject> AddCamera(const engine::Color& background);

// A probe of the test scene: a world point and the colour expected there.
struct Probe {
    const char* what;
    engine::Vec2 world;
    Rgba expected;
};

// The scene shared by the headless and window tests: rotated, tinted, translucent, mirrored and
// parented sprites, a line, a plain and a textured mesh. Returns what should be seen where.
std::vector<Probe> BuildTestScene();

// Test names for tables of cases: the case's `what`, letters and digits only.
template <class Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
    std::string out;
    for (const char* p = info.param.what; *p; ++p) out += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return out;
}

// Headless application on the virtual clock with the render components registered.
struct RenderApp {
    RenderApp(engine::RenderSystem::Mode mode = engine::RenderSystem::Mode::Headless);
    ~RenderApp();
    std::unique_ptr<engine::Application> app;
    std::shared_ptr<engine::RenderSystem> render;
    // The last frame as a surface (freed by the caller via SDL_FreeSurface).
    SDL_Surface* Frame();
};

} // namespace rt
