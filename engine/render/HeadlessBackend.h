#pragma once
#include <memory>

#include "engine/render/RenderBackend.h"

namespace engine {

// Software rendering into an offscreen 1080 × 1920 surface: the same pixels as on screen, no
// display needed.
class HeadlessBackend : public RenderBackend {
public:
    // Null, logged, when SDL cannot make the surface or the renderer.
    static std::unique_ptr<HeadlessBackend> Create();
    ~HeadlessBackend() override;

    const char* name() const override { return "headless"; }
    SDL_Renderer* sdlRenderer() const override { return renderer_; }
    bool BeginFrame() override;
    void EndFrame() override;
    SDL_Surface* CaptureFrame() override;
    SDL_Surface* surface() const { return surface_; }

private:
    HeadlessBackend() = default;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool hasFrame_ = false;
};

} // namespace engine
