#pragma once
#include <memory>
#include <string>

#include "engine/render/RenderBackend.h"

struct SDL_Window;
struct SDL_Texture;

namespace engine {

struct WindowOptions {
    std::string title = "ballpuzzle";
    int width = 540;  // window size in screen points
    int height = 960;
    bool resizable = true;
    bool vsync = true;
    // Use SDL's software renderer instead of the GPU one (identical pixels to headless).
    bool software = false;
};

// A desktop window. Each frame is drawn into a 1080 × 1920 target texture, which is then scaled
// to fit the window with letterbox bars; the window may be resized at any time.
class WindowBackend : public RenderBackend {
public:
    // Initialises SDL video if needed. Null, logged, when no window or renderer can be made
    // (no display).
    static std::unique_ptr<WindowBackend> Create(const WindowOptions& options = {});
    ~WindowBackend() override;

    const char* name() const override { return "window"; }
    SDL_Renderer* sdlRenderer() const override { return renderer_; }
    bool BeginFrame() override;
    void EndFrame() override;
    SDL_Surface* CaptureFrame() override;
    Vec2 WindowToReference(Vec2 windowPixels) const override;

    // What the window shows now, at its output size in pixels (bars included), read back from
    // the window's own framebuffer; RGBA32, caller frees. Null, logged, before the first frame.
    SDL_Surface* CaptureWindow();
    SDL_Window* window() const { return window_; }
    // The SDL renderer driver in use ("opengl", "software", ...).
    std::string driverName() const;

private:
    WindowBackend() = default;
    void PresentPicture(); // draws the reference picture into the window's back buffer

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* picture_ = nullptr;
    bool hasFrame_ = false;
    bool ownsVideo_ = false;
};

} // namespace engine
