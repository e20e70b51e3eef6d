/*
 * Draws frames with SDL's software renderer into a surface in memory and hands out copies of them.
 * Create makes the surface and then the renderer bound to it; EndFrame completes the drawing, and
 * CaptureFrame refuses until that has happened once.
 */
#include "engine/render/HeadlessBackend.h"

#include <SDL.h>

#include "engine/core/Log.h"
#include "engine/render/Renderer.h"

namespace engine {

std::unique_ptr<HeadlessBackend> HeadlessBackend::Create() {
    std::unique_ptr<HeadlessBackend> b(new HeadlessBackend());
    // ARGB8888 is the software renderer's own format, so nothing is converted while drawing.
    b->surface_ = SDL_CreateRGBSurfaceWithFormat(0, Renderer::kReferenceWidth, Renderer::kReferenceHeight, 32,
                                                 SDL_PIXELFORMAT_ARGB8888);
    if (!b->surface_) {
        Log::Error(std::string("headless rendering: cannot make the picture: ") + SDL_GetError());
        return nullptr;
    }
    b->renderer_ = SDL_CreateSoftwareRenderer(b->surface_);
    if (!b->renderer_) {
        Log::Error(std::string("headless rendering: no software renderer: ") + SDL_GetError());
        // Dropping b runs the destructor, which frees the surface already made.
        return nullptr;
    }
    return b;
}

HeadlessBackend::~HeadlessBackend() {
    // The renderer goes first because it draws into the surface.
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

bool HeadlessBackend::BeginFrame() { return renderer_ != nullptr; }

void HeadlessBackend::EndFrame() {
    // SDL may queue draw commands; flushing carries them out, so the surface's pixels hold the
    // finished frame.
    SDL_RenderFlush(renderer_);
    hasFrame_ = true;
}

SDL_Surface* HeadlessBackend::CaptureFrame() {
    if (!hasFrame_) {
        Log::Error("no frame to capture: nothing drawn yet");
        return nullptr;
    }
    // The copy is a separate surface that the caller must free, and later frames do not change it.
    SDL_Surface* copy = SDL_ConvertSurfaceFormat(surface_, SDL_PIXELFORMAT_RGBA32, 0);
    if (!copy) Log::Error(std::string("cannot copy the frame: ") + SDL_GetError());
    return copy;
}

} // namespace engine
