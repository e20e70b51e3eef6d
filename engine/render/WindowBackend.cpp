/*
 * Opens an SDL window with its renderer and draws each frame in two stages. Drawing after
 * BeginFrame lands in picture_, a target texture of fixed size; EndFrame scales that texture into
 * the back buffer and presents it. Since picture_ keeps its contents after the present, the two
 * capture methods can read the last frame later, once the first EndFrame has set hasFrame_.
 * Instances come from Create, which returns one only with window, renderer and picture all made,
 * so the frame methods use them without checks.
 */
#include "engine/render/WindowBackend.h"

#include <SDL.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/Renderer.h"

namespace engine {

// Each resource is stored in its member as soon as it exists. An early return therefore drops the
// half-built object, and its destructor frees exactly what had been made.
std::unique_ptr<WindowBackend> WindowBackend::Create(const WindowOptions& options) {
    std::unique_ptr<WindowBackend> b(new WindowBackend());
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            Log::Error(std::string("window: cannot start SDL video: ") + SDL_GetError());
            return nullptr;
        }
        // Set only when this call started video, so the destructor's quit pairs with our own init
        // and video started elsewhere keeps running.
        b->ownsVideo_ = true;
    }
    Uint32 flags = SDL_WINDOW_SHOWN;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    b->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  std::max(options.width, 1), std::max(options.height, 1), flags);
    if (!b->window_) {
        Log::Error(std::string("window: cannot open: ") + SDL_GetError());
        return nullptr;
    }
    Uint32 rflags = SDL_RENDERER_TARGETTEXTURE;
    if (options.vsync) rflags |= SDL_RENDERER_PRESENTVSYNC;
    // The renderer must support target textures, because frames are drawn into picture_ and not
    // straight into the window.
    if (!options.software) b->renderer_ = SDL_CreateRenderer(b->window_, -1, rflags | SDL_RENDERER_ACCELERATED);
    // There is no renderer here either because software was asked for or because the GPU one
    // failed; only the second case warns. The software renderer is requested without the vsync
    // flag.
    if (!b->renderer_) {
        if (!options.software) Log::Warning(std::string("window: no GPU renderer (") + SDL_GetError() + "), using software");
        b->renderer_ = SDL_CreateRenderer(b->window_, -1, SDL_RENDERER_TARGETTEXTURE | SDL_RENDERER_SOFTWARE);
    }
    if (!b->renderer_) {
        Log::Error(std::string("window: no renderer: ") + SDL_GetError());
        return nullptr;
    }
    // The size does not depend on the window, so a resize changes only how PresentPicture scales
    // the picture, never what is drawn into it.
    b->picture_ = SDL_CreateTexture(b->renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                    Renderer::kReferenceWidth, Renderer::kReferenceHeight);
    if (!b->picture_) {
        Log::Error(std::string("window: cannot make the 1080x1920 picture: ") + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureScaleMode(b->picture_, SDL_ScaleModeLinear);
    return b;
}

WindowBackend::~WindowBackend() {
    // The renderer goes before the window it draws to. The null checks serve objects that Create
    // gave up on halfway.
    if (renderer_) SDL_DestroyRenderer(renderer_); // frees picture_ and every texture made for it
    if (window_) SDL_DestroyWindow(window_);
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::string WindowBackend::driverName() const {
    SDL_RendererInfo info;
    if (!renderer_ || SDL_GetRendererInfo(renderer_, &info) != 0) return "";
    return info.name;
}

bool WindowBackend::BeginFrame() {
    // On false the target was not switched, so drawing would not reach picture_.
    if (SDL_SetRenderTarget(renderer_, picture_) != 0) {
        Log::Error(std::string("window: cannot draw into the picture: ") + SDL_GetError());
        return false;
    }
    return true;
}

void WindowBackend::PresentPicture() {
    SDL_SetRenderTarget(renderer_, nullptr);
    // A clip rectangle left by earlier drawing would cut off the copy below.
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    // Whatever the copy does not cover keeps this black and forms the bars.
    SDL_RenderClear(renderer_);
    int w = 0, h = 0;
    // This is the output size in pixels, which on high-density screens can exceed the window size
    // in screen points.
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    const PixelRect r = LetterboxRect(w, h);
    const SDL_FRect dst{r.x, r.y, r.w, r.h};
    // Without blending the picture replaces the black, whatever alpha its pixels carry.
    SDL_SetTextureBlendMode(picture_, SDL_BLENDMODE_NONE);
    SDL_RenderCopyF(renderer_, picture_, nullptr, &dst);
}

void WindowBackend::EndFrame() {
    PresentPicture();
    SDL_RenderPresent(renderer_);
    hasFrame_ = true;
}

// Reads picture_ itself, so the result has the reference size and no bars, however large the
// window is. The caller frees the surface.
SDL_Surface* WindowBackend::CaptureFrame() {
    if (!hasFrame_) {
        Log::Error("no frame to capture: nothing drawn yet");
        return nullptr;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, Renderer::kReferenceWidth, Renderer::kReferenceHeight, 32,
                                                    SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    SDL_SetRenderTarget(renderer_, picture_);
    const int rc = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch);
    // The target goes back to the window before rc is checked, so success and failure leave the
    // renderer in the same state.
    SDL_SetRenderTarget(renderer_, nullptr);
    if (rc != 0) {
        Log::Error(std::string("window: cannot read the picture: ") + SDL_GetError());
        SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

SDL_Surface* WindowBackend::CaptureWindow() {
    if (!hasFrame_) {
        Log::Error("no window contents to capture: nothing drawn yet");
        return nullptr;
    }
    // After a present the back buffer is undefined, so draw the frame into it again and read that.
    PresentPicture();
    // The surface takes the output size of this moment; after a resize the last picture is
    // captured at the new size. Nothing is presented here.
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) != 0) {
        Log::Error(std::string("window: cannot read the window: ") + SDL_GetError());
        SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

Vec2 WindowBackend::WindowToReference(Vec2 windowPixels) const {
    int w = 0, h = 0;
    // This uses the size in screen points, unlike PresentPicture, so the point passed in must be
    // in the same units.
    SDL_GetWindowSize(window_, &w, &h);
    return OutputToReference(windowPixels, w, h);
}

} // namespace engine
