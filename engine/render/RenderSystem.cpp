/*
 * Picks a backend, owns the renderer on top of it and runs the frame. The world is itself a layer,
 * so one sorted list decides what is painted and what a covering layer hides. DrawFrame goes from
 * the backend's BeginFrame through the visible layers to the backend's EndFrame, and only then
 * saves the requested screenshots, since a capture returns the last finished frame. The renderer
 * uses the backend's SDL renderer and so must be destroyed before it.
 */
#include "engine/render/RenderSystem.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/HeadlessBackend.h"
#include "engine/render/NullBackend.h"
#include "engine/render/RenderComponent.h"

namespace engine {

// The world as seen by the main camera, drawn as the layer of order 0.
class RenderSystem::WorldLayer : public DrawLayer {
public:
    explicit WorldLayer(RenderSystem& owner) : owner_(owner) {}
    int drawOrder() const override { return 0; }
    void Draw(Renderer& renderer) override {
        owner_.worldDrawn_ = 0;
        Camera* camera = Camera::main();
        if (!camera) return;
        const Mat4 view = camera->worldToScreenMatrix();
        for (RenderComponent* c : RenderComponent::InDrawOrder()) {
            c->Draw(renderer, view);
            ++owner_.worldDrawn_;
        }
    }

private:
    RenderSystem& owner_;
};

std::shared_ptr<RenderSystem> RenderSystem::Create(Mode mode, const WindowOptions& window) {
    std::unique_ptr<RenderBackend> backend;
    if (mode == Mode::Window) {
        backend = WindowBackend::Create(window);
        // No quiet fallback: whoever asked for a window decides what a run without one means.
        if (!backend) Log::Error("no window could be opened; drawing nothing");
    }
    if (mode == Mode::Headless) {
        backend = HeadlessBackend::Create();
        if (!backend) Log::Error("headless drawing is not available; drawing nothing");
    }
    // Both failed cases and Mode::None end here, so the constructor receives a usable backend.
    if (!backend) backend = std::make_unique<NullBackend>();
    return std::make_shared<RenderSystem>(std::move(backend));
}

RenderSystem::RenderSystem(std::unique_ptr<RenderBackend> backend) : backend_(std::move(backend)) {
    if (!backend_) backend_ = std::make_unique<NullBackend>();
    // Read from the backend's real type, not from what was asked for: a window that failed to open
    // reports None.
    if (dynamic_cast<WindowBackend*>(backend_.get()))
        mode_ = Mode::Window;
    else if (dynamic_cast<HeadlessBackend*>(backend_.get()))
        mode_ = Mode::Headless;
    else
        mode_ = Mode::None;
    renderer_ = std::make_unique<Renderer>(backend_->sdlRenderer());
    // Only the headless backend hands over its surface, which lets the renderer blend into the
    // pixels itself.
    if (auto* headless = dynamic_cast<HeadlessBackend*>(backend_.get())) renderer_->SetDirectTarget(headless->surface());
    world_ = std::make_shared<WorldLayer>(*this);
    layers_.push_back(world_);
}

RenderSystem::~RenderSystem() {
    layers_.clear();
    renderer_.reset(); // before the backend frees the SDL renderer
}

void RenderSystem::AddLayer(std::shared_ptr<DrawLayer> layer) {
    if (!layer || std::find(layers_.begin(), layers_.end(), layer) != layers_.end()) return;
    layers_.push_back(std::move(layer));
}

void RenderSystem::RemoveLayer(const DrawLayer* layer) {
    // The world layer cannot be removed; the constructor adds it once and nothing would put it
    // back.
    if (layer == world_.get()) return;
    layers_.erase(std::remove_if(layers_.begin(), layers_.end(), [&](auto& l) { return l.get() == layer; }),
                  layers_.end());
}

void RenderSystem::OnDraw() {
    DrawFrame();
}

void RenderSystem::DrawFrame() {
    if (!renderer_->drawing() || !backend_->BeginFrame()) {
        // Requests are dropped, not kept for a later frame, when this one cannot be drawn.
        pendingShots_.clear();
        return;
    }
    // Stable: equal orders keep the order in which they were added (the world first).
    auto order = layers_;
    // Sorting a copy leaves layers_ in the order of adding, and its shared pointers keep a layer
    // alive that is removed while the frame is being drawn.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a->drawOrder() < b->drawOrder(); });
    // What the top-most covering layer hides is not drawn.
    size_t first = 0;
    bool covered = false;
    // Every layer is prepared, even one that turns out hidden, and is asked whether it covers only
    // after that. With world, A, B (covering) and C, first ends at 2: the world and A are skipped.
    for (size_t i = 0; i < order.size(); ++i) {
        order[i]->Prepare();
        if (order[i]->coversScreen()) {
            first = i;
            covered = true;
        }
    }
    layersCovered_ = static_cast<int>(first);
    // A covering layer paints every pixel: the background would not show either.
    Camera* camera = Camera::main();
    if (covered)
        renderer_->BeginOverlayFrame();
    else
        renderer_->BeginFrame(camera ? camera->backgroundColor : Color::Black());
    // Reset here as well, because a hidden world layer does not run its own reset.
    worldDrawn_ = 0;
    for (size_t i = first; i < order.size(); ++i) {
        DrawLayer* layer = order[i].get();
        layer->Draw(*renderer_);
        renderer_->Flush();
        // A clip left behind would cut the layers after this one, so it is popped before the next
        // begins.
        while (renderer_->clipDepth() > 0) {
            Log::Error("a draw layer of order " + std::to_string(layer->drawOrder()) + " left a clip pushed");
            renderer_->PopClip();
        }
    }
    renderer_->EndFrame();
    backend_->EndFrame();
    ++framesDrawn_;
    // Moved out first, so the list being walked is separate from the one RequestScreenshot appends
    // to.
    auto shots = std::move(pendingShots_);
    pendingShots_.clear();
    for (auto& path : shots)
        SaveScreenshot(path);
}

SDL_Surface* RenderSystem::CaptureFrame() {
    return backend_->CaptureFrame();
}

bool RenderSystem::SaveScreenshot(const std::string& path) {
    SDL_Surface* frame = backend_->CaptureFrame();
    if (!frame) {
        Log::Error("screenshot '" + path + "' not taken");
        return false;
    }
    const bool ok = IMG_SavePNG(frame, path.c_str()) == 0;
    if (!ok) Log::Error("cannot write screenshot '" + path + "': " + IMG_GetError());
    // The captured surface belongs to this method, whether or not the write succeeded.
    SDL_FreeSurface(frame);
    return ok;
}

} // namespace engine
