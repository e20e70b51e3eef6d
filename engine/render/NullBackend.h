#pragma once
#include "engine/render/RenderBackend.h"

namespace engine {

// Draws nothing at all (fast headless runs): frames are skipped, screenshots fail.
class NullBackend : public RenderBackend {
public:
    const char* name() const override { return "none"; }
    SDL_Renderer* sdlRenderer() const override { return nullptr; }
    bool BeginFrame() override { return false; }
    void EndFrame() override {}
    SDL_Surface* CaptureFrame() override;
};

} // namespace engine
