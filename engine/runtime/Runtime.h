#pragma once
#include <memory>
#include <string>

#include "engine/core/Application.h"
#include "engine/render/RenderSystem.h"

namespace engine {

class InputSystem;
class PhysicsSystem;
class EventSystem;

// Everything a run of the engine needs, joined up the one way the program and the tests use:
// the Application with its systems in frame order (input, UI events, physics, web, audio,
// drawing, saving changed preferences), every engine component registered, and the hooks
// between systems set (window letterbox and camera for input, screenshots for scripts).
struct RuntimeOptions {
    // Window: real clock and a window. Headless: virtual clock, software drawing offscreen.
    // None: virtual clock, nothing drawn.
    RenderSystem::Mode mode = RenderSystem::Mode::None;
    std::string inputScript; // played by the input system when not empty
    // Headless runs wait up to this long per frame for network activity, so that virtual
    // frames do not race ahead of a real server.
    int webWaitMs = 2;
};

class Runtime {
public:
    explicit Runtime(const RuntimeOptions& options);
    ~Runtime();

    Application& app() { return *app_; }
    RenderSystem& render() { return *render_; }
    InputSystem& input() { return *input_; }
    PhysicsSystem& physics() { return *physics_; }

    // False (logged) when the input script could not be read.
    bool ok() const { return ok_; }
    // A window was asked for and none could be opened (no display): nothing is drawn.
    bool windowFailed() const { return windowFailed_; }

    // Registers the components of every engine module (safe to call more than once).
    static void RegisterEngineComponents();

private:
    std::unique_ptr<Application> app_;
    std::shared_ptr<InputSystem> input_;
    std::shared_ptr<PhysicsSystem> physics_;
    std::shared_ptr<RenderSystem> render_;
    bool ok_ = true;
    bool windowFailed_ = false;
};

} // namespace engine
