#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/System.h"
#include "engine/input/InputScript.h"

union SDL_Event;

namespace engine {

// Feeds Input at the start of every frame, from two sources in this order:
//  1. SDL's event queue (only when SDL's event subsystem is initialised): left/right/middle mouse
//     buttons and motion, the first finger of a touch screen (as button 0), Escape (and the
//     Android back key), left Control and S, and window close / quit → Application::Quit.
//     This system is the one reader of SDL's queue; other modules that need events (window
//     resizes, text entry) see every event through AddEventListener.
//  2. An input script (--input FILE): the events of frame F are applied when
//     Time::frameCount() reaches F (events of frames already past are applied at once), to the
//     same Input state a person's events go to. Screenshots and quit happen at the end of the
//     frame, after it has been drawn.
class InputSystem : public System {
public:
    using PointMap = std::function<Vec2(Vec2)>;

    // Starts from a clean Input state (nothing held).
    InputSystem();

    void OnInput() override;
    void OnEndOfFrame() override;

    // Window coordinates (as SDL reports them) → reference pixels (1080 × 1920, top-left
    // origin). The owner of the window sets it (letterbox); identity until then.
    void SetWindowToReference(PointMap map) { windowToReference_ = std::move(map); }
    // World units → reference pixels (top-left origin), for scripted world taps. Set by whoever
    // owns the main camera; without it a tapworld line is logged and skipped.
    void SetWorldToScreen(PointMap map) { worldToScreen_ = std::move(map); }
    // Writes a picture of the frame just drawn to `path`; returns false on failure.
    // Resizes the desktop window for a script's "resize" line (none outside a window).
    void SetResizeHook(std::function<void(int w, int h)> hook) { resize_ = std::move(hook); }
    void SetScreenshotHook(std::function<bool(const std::string& path)> hook) {
        screenshot_ = std::move(hook);
    }
    void AddEventListener(std::function<void(const SDL_Event&)> listener) {
        listeners_.push_back(std::move(listener));
    }

    // Replaces the script being played; its first frame is counted like any other.
    void SetScript(InputScript script);
    // False (logged) when the file cannot be read; bad lines are logged and skipped.
    bool LoadScript(const std::string& path);
    // Every event of the script (and the releases that follow its taps) has been applied.
    bool scriptDone() const;

    // Applies one SDL event to Input, as OnInput does for each polled event.
    void HandleEvent(const SDL_Event& event);

private:
    // The second half of a scripted tap or key stroke.
    struct Pending {
        int64_t frame;
        bool isKey;
        KeyCode key;
        Vec2 point;
    };
    void RunScript(int64_t frame);
    void Apply(const InputScriptEvent& ev, int64_t frame);
    Vec2 WindowToReference(Vec2 p) const { return windowToReference_ ? windowToReference_(p) : p; }
    Vec2 FingerToReference(const SDL_Event& e) const;
    void ReleaseAll();

    PointMap windowToReference_;
    PointMap worldToScreen_;
    std::function<bool(const std::string&)> screenshot_;
    std::function<void(int, int)> resize_;
    std::vector<std::function<void(const SDL_Event&)>> listeners_;

    InputScript script_;
    size_t next_ = 0;
    std::vector<Pending> pending_;        // releases of taps and keys, due a frame later
    std::vector<InputScriptEvent> atEnd_; // screenshots and quits of this frame

    bool fingerDown_ = false;
    int64_t finger_ = 0; // SDL_FingerID of the primary finger
};

} // namespace engine
