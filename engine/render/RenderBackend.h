#pragma once
#include <string>

#include "engine/core/Math.h"
#include "engine/render/RenderTypes.h"

struct SDL_Renderer;
struct SDL_Surface;

namespace engine {

// Where frames go: a window, an offscreen picture, or nowhere. A backend hands out one SDL
// renderer whose target, between BeginFrame and EndFrame, is the 1080 × 1920 reference picture.
// A new platform implements this.
class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual const char* name() const = 0;
    // Null for the backend that draws nothing.
    virtual SDL_Renderer* sdlRenderer() const = 0;
    // Points the renderer at the reference picture. False when this frame cannot be drawn.
    virtual bool BeginFrame() = 0;
    // Finishes the frame (for a window: scales the picture into it and shows it).
    virtual void EndFrame() = 0;
    // A copy of the last finished frame, 1080 × 1920, SDL_PIXELFORMAT_RGBA32, for the caller to
    // free; null (logged) when there is none or this backend draws nothing.
    virtual SDL_Surface* CaptureFrame() = 0;
    // A pointer position in window pixels to reference pixels (identity without a window).
    virtual Vec2 WindowToReference(Vec2 windowPixels) const { return windowPixels; }

    // Where the reference picture lands in an output of w × h pixels: scaled to fit, keeping its
    // proportions, centred (letterbox bars on the other axis).
    static PixelRect LetterboxRect(int outputWidth, int outputHeight);
    // Output pixels → reference pixels through that rectangle (points on the bars map outside
    // 0–1080 / 0–1920).
    static Vec2 OutputToReference(Vec2 outputPixels, int outputWidth, int outputHeight);
};

} // namespace engine
