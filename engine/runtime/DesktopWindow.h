#pragma once
#include "engine/core/System.h"

namespace engine {

class WindowBackend;

// What desktop players expect of the game's window: it opens where and as large as it was last
// left, but never larger than the screen's usable area (task bars excluded) and always portrait
// 9:16; F11 switches fullscreen on and off. The placement is kept in the preferences when the
// window closes.
class DesktopWindow : public System {
public:
    struct Placement {
        int x = 0, y = 0, w = 0, h = 0; // screen points
    };

    static constexpr const char* kPrefX = "window.x";
    static constexpr const char* kPrefY = "window.y";
    static constexpr const char* kPrefW = "window.w";
    static constexpr const char* kPrefH = "window.h";

    // Places the window now (from the preferences, or its present size centred on the screen).
    explicit DesktopWindow(WindowBackend& window);
    // Stores the placement (the one before fullscreen, when fullscreen is on).
    ~DesktopWindow() override;

    void OnInput() override;
    void ToggleFullscreen();

    // The largest 9:16 window no bigger than `wanted`'s height that fits inside `usable`, at
    // wanted's position moved inside `usable` (centred when wanted has no position, x = y = -1).
    static Placement Fit(Placement wanted, Placement usable);

private:
    Placement Current() const;

    WindowBackend& window_;
    bool fullscreen_ = false;
    Placement windowed_;
};

} // namespace engine
