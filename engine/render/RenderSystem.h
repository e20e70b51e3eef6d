#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/System.h"
#include "engine/render/DrawLayer.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/Renderer.h"
#include "engine/render/WindowBackend.h"

struct SDL_Surface;

namespace engine {

// Draws each frame (System::OnDraw): clears to the main camera's background, draws the world
// through the main camera (see RenderComponent for the order), then the draw layers, then
// finishes the frame on the backend. Without a camera the world is skipped and the picture is
// black. Layers beneath one that covers the screen (see DrawLayer) are left out, the world too.
class RenderSystem : public System {
public:
    enum class Mode { Window, Headless, None };

    // The backend for `mode`. A window or a headless surface that cannot be made gives None
    // (logged; mode() tells). Never null.
    static std::shared_ptr<RenderSystem> Create(Mode mode, const WindowOptions& window = {});
    explicit RenderSystem(std::unique_ptr<RenderBackend> backend);
    ~RenderSystem() override;

    Mode mode() const { return mode_; }
    RenderBackend& backend() { return *backend_; }
    Renderer& renderer() { return *renderer_; }

    void OnDraw() override;
    // One frame drawn now (what OnDraw does).
    void DrawFrame();

    // Layers are held until removed. Adding one twice is ignored.
    void AddLayer(std::shared_ptr<DrawLayer> layer);
    void RemoveLayer(const DrawLayer* layer);

    // The last drawn frame as a PNG (IMG_SavePNG), 1080 × 1920. False, logged, when nothing was
    // drawn yet, the backend draws nothing or the file cannot be written.
    bool SaveScreenshot(const std::string& path);
    // Saves a screenshot right after the next frame is drawn.
    void RequestScreenshot(const std::string& path) { pendingShots_.push_back(path); }
    // The last drawn frame (RGBA32, caller frees); null when there is none.
    SDL_Surface* CaptureFrame();

    // A pointer position in window pixels → reference pixels (origin top-left).
    Vec2 WindowToReference(Vec2 windowPixels) const { return backend_->WindowToReference(windowPixels); }

    // What the last frame drew, for tests: the world's components, the layers (the world among
    // them) left out under a layer that covered the screen.
    int worldDrawCount() const { return worldDrawn_; }
    int layersCovered() const { return layersCovered_; }
    int framesDrawn() const { return framesDrawn_; }

private:
    class WorldLayer;
    std::unique_ptr<RenderBackend> backend_;
    std::unique_ptr<Renderer> renderer_;
    Mode mode_ = Mode::None;
    std::shared_ptr<DrawLayer> world_;
    std::vector<std::shared_ptr<DrawLayer>> layers_; // world_ among them
    std::vector<std::string> pendingShots_;
    int worldDrawn_ = 0;
    int layersCovered_ = 0;
    int framesDrawn_ = 0;
};

} // namespace engine
