/*
 * Places the window when constructed, switches fullscreen on request and stores the placement when
 * destroyed. Fit is pure arithmetic on rectangles; the other methods talk to SDL and Prefs.
 * windowed_ remembers the placement from before fullscreen. The WindowBackend is held by reference
 * and must outlive this object, whose destructor still reads the window.
 */
#include "engine/runtime/DesktopWindow.h"

#include <algorithm>

#include <SDL.h>

#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/WindowBackend.h"

namespace engine {

namespace {
constexpr int kAspectW = 9;
constexpr int kAspectH = 16;
constexpr int kMinHeight = 320;
} // namespace

// Height leads and width follows, unless that is too wide. With 1920 × 1040 usable, a wanted
// height of 2000 becomes 1040 and the width 585. With 400 × 1000 usable, a height of 960 would
// need width 540, so width becomes 400 and height 711.
DesktopWindow::Placement DesktopWindow::Fit(Placement wanted, Placement usable) {
    Placement out;
    // The lower bound shrinks with the screen, since std::clamp needs its low end not above its
    // high end.
    int h = std::clamp(wanted.h, std::min(kMinHeight, usable.h), std::max(usable.h, 1));
    int w = h * kAspectW / kAspectH;
    if (w > usable.w && usable.w > 0) {
        w = usable.w;
        h = w * kAspectH / kAspectW;
    }
    out.w = std::max(w, 1);
    out.h = std::max(h, 1);
    if (wanted.x == -1 && wanted.y == -1) {
        out.x = usable.x + (usable.w - out.w) / 2;
        out.y = usable.y + (usable.h - out.h) / 2;
    } else {
        // The inner max keeps the range valid when the window is wider than the usable area; it
        // then sits at the left edge.
        out.x = std::clamp(wanted.x, usable.x, std::max(usable.x, usable.x + usable.w - out.w));
        out.y = std::clamp(wanted.y, usable.y, std::max(usable.y, usable.y + usable.h - out.h));
    }
    return out;
}

DesktopWindow::DesktopWindow(WindowBackend& window) : window_(window) {
    SDL_Window* w = window_.window();
    if (!w) return;
    Placement wanted = Current();
    wanted.x = wanted.y = -1;
    // The height key alone tells whether a placement was stored; any other missing key falls back
    // on its own.
    if (Prefs::HasKey(kPrefH)) {
        wanted = {Prefs::GetInt(kPrefX, -1), Prefs::GetInt(kPrefY, -1), Prefs::GetInt(kPrefW, wanted.w),
                  Prefs::GetInt(kPrefH, wanted.h)};
    }
    SDL_Rect usable{};
    // A failed lookup gives a negative index, which becomes display 0.
    int display = std::max(SDL_GetWindowDisplayIndex(w), 0);
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) {
        Log::Warning(std::string("window: no usable screen area (") + SDL_GetError() + "); size kept");
        return;
    }
    Placement p = Fit(wanted, {usable.x, usable.y, usable.w, usable.h});
    SDL_SetWindowSize(w, p.w, p.h);
    SDL_SetWindowPosition(w, p.x, p.y);
    windowed_ = p;
    nlohmann::ordered_json fields;
    fields["x"] = p.x;
    fields["y"] = p.y;
    fields["w"] = p.w;
    fields["h"] = p.h;
    EventLog::Write("window placed", fields);
}

DesktopWindow::~DesktopWindow() {
    if (!window_.window()) return;
    // In fullscreen, Current would report the screen-filling window.
    Placement p = fullscreen_ ? windowed_ : Current();
    Prefs::SetInt(kPrefX, p.x);
    Prefs::SetInt(kPrefY, p.y);
    Prefs::SetInt(kPrefW, p.w);
    Prefs::SetInt(kPrefH, p.h);
}

DesktopWindow::Placement DesktopWindow::Current() const {
    Placement p;
    SDL_GetWindowPosition(window_.window(), &p.x, &p.y);
    SDL_GetWindowSize(window_.window(), &p.w, &p.h);
    return p;
}

void DesktopWindow::OnInput() {
    if (Input::GetKeyDown(KeyCode::F11)) ToggleFullscreen();
}

void DesktopWindow::ToggleFullscreen() {
    SDL_Window* w = window_.window();
    if (!w) return;
    // Taken before the switch, and only on the way in; on the way out it would overwrite the
    // placement with the fullscreen one.
    if (!fullscreen_) windowed_ = Current();
    if (SDL_SetWindowFullscreen(w, fullscreen_ ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        Log::Warning(std::string("window: fullscreen not switched: ") + SDL_GetError());
        return;
    }
    // Flipped only after SDL succeeded, so a failed switch leaves the flag matching the window.
    fullscreen_ = !fullscreen_;
    nlohmann::ordered_json fields;
    fields["on"] = fullscreen_;
    EventLog::Write("window fullscreen", fields);
}

} // namespace engine
