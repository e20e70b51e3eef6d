/*
 * Assembles one run of the engine: it chooses the clock, registers the components, adds the
 * systems in order and connects them through callbacks. The callbacks let input reach the window,
 * the camera and screenshots. A window that could not be opened or a script that could not be
 * loaded is recorded in a flag for the caller to check after construction.
 */
#include "engine/runtime/Runtime.h"

#include <cstdlib>

#include <SDL.h>

#include "engine/anim/RegisterAnimComponents.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/RegisterAudioComponents.h"
#include "engine/core/Clock.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RegisterPhysicsComponents.h"
#include "engine/prefs/PrefsSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/runtime/DesktopWindow.h"
#include "engine/ui/UIComponents.h"
#include "engine/web/WebSystem.h"

namespace engine {

namespace {
// Colliders added to a piece at run time take the size of the sprite it shows.
bool SpriteBounds(const GameObject& object, Vec2& center, Vec2& size) {
    auto sr = object.GetComponent<SpriteRenderer>();
    // On false, center and size are left untouched.
    if (!sr || !sr->sprite()) return false;
    Bounds b = sr->localBounds();
    center = b.center;
    size = b.size;
    return true;
}
} // namespace

void Runtime::RegisterEngineComponents() {
    // The collider code gets sprite sizes through this callback.
    Collider2D::SetSpriteBoundsProvider(SpriteBounds);
    RegisterRenderComponents();
    RegisterPhysicsComponents();
    RegisterAnimComponents();
    RegisterAudioComponents();
    RegisterUIComponents();
}

Runtime::Runtime(const RuntimeOptions& options) {
    bool window = options.mode == RenderSystem::Mode::Window;
    Clock::UseVirtual(!window);
    // Windowless runs are silent and need no sound card, but run every audio call.
    if (!window) setenv("SDL_AUDIODRIVER", "dummy", 1);
    RegisterEngineComponents();
    app_ = std::make_unique<Application>();

    input_ = std::make_shared<InputSystem>();
    app_->AddSystem(input_);
    render_ = RenderSystem::Create(options.mode);
    // Create still returns a render system when no window opens, so the failure shows as a mode
    // other than the one asked for.
    windowFailed_ = window && render_->mode() != RenderSystem::Mode::Window;
    InstallUI(*app_, render_.get());
    physics_ = std::make_shared<PhysicsSystem>();
    app_->AddSystem(physics_);
    // Window runs pass 0, so webWaitMs matters only without a window.
    app_->AddSystem(std::make_shared<WebSystem>(window ? 0 : options.webWaitMs));
    app_->AddSystem(std::make_shared<AudioSystem>());
    app_->AddSystem(render_);
    app_->AddSystem(std::make_shared<PrefsSystem>());
    // The cast gives null for any other backend, so placement and resizing are set up only for a
    // real window.
    if (auto* win = dynamic_cast<WindowBackend*>(&render_->backend())) {
        app_->AddSystem(std::make_shared<DesktopWindow>(*win));
        input_->SetResizeHook([win](int w, int h) {
            if (win->window()) SDL_SetWindowSize(win->window(), w, h);
        });
    }

    // The hooks capture raw pointers, so they do not keep the render system alive and must not be
    // called after it is gone.
    RenderSystem* render = render_.get();
    input_->SetWindowToReference([render](Vec2 p) { return render->WindowToReference(p); });
    input_->SetWorldToScreen([](Vec2 world) {
        // The camera is looked up on each call, so a change of main camera takes effect at once.
        // Without one, the point comes back unchanged: (3, 4) stays (3, 4).
        Camera* cam = Camera::main();
        if (!cam) return world;
        Vec3 s = cam->WorldToScreenPoint(Vec3(world, 0));
        return Vec2(s.x, s.y);
    });
    input_->SetScreenshotHook([render](const std::string& path) { return render->SaveScreenshot(path); });
    if (!options.inputScript.empty()) ok_ = input_->LoadScript(options.inputScript);
}

Runtime::~Runtime() {
    // Members are destroyed in reverse order, which would leave app_ until last. Resetting it
    // first takes the application down while render_, and the window backend that DesktopWindow
    // refers to, still exist.
    app_.reset();
}

} // namespace engine
