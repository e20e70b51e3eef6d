/*
 * Feeds Input once a frame from SDL's queue and then from the input script. OnInput clears the old
 * edges, shows each polled event to the listeners, applies it through HandleEvent, and finally
 * calls RunScript with the current frame number. Scripted taps and keys leave their release in
 * pending_ for the next frame, while screenshots and quits wait in atEnd_ until OnEndOfFrame. Both
 * sources end in the same Input calls, so game code cannot tell them apart.
 */
#include "engine/input/InputSystem.h"

#include <SDL.h>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

namespace engine {
namespace {
int ButtonIndex(Uint8 sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    default:
        // Further mouse buttons have no place in Input; HandleEvent drops them on this value.
        return -1;
    }
}

// Writes out only when it returns true. Keys that map to one KeyCode, such as Return and keypad
// Enter, share one held state, so releasing either ends the hold.
bool KeyOf(SDL_Keycode sym, KeyCode& out) {
    switch (sym) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
        out = KeyCode::Escape;
        return true;
    case SDLK_LCTRL:
        out = KeyCode::LeftControl;
        return true;
    case SDLK_s:
        out = KeyCode::S;
        return true;
    case SDLK_r:
        out = KeyCode::R;
        return true;
    case SDLK_F11:
        out = KeyCode::F11;
        return true;
    case SDLK_z:
        out = KeyCode::Z;
        return true;
    case SDLK_y:
        out = KeyCode::Y;
        return true;
    case SDLK_p:
        out = KeyCode::P;
        return true;
    case SDLK_q:
        out = KeyCode::Q;
        return true;
    case SDLK_e:
        out = KeyCode::E;
        return true;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
        out = KeyCode::Minus;
        return true;
    case SDLK_EQUALS:
    case SDLK_KP_PLUS:
        out = KeyCode::Equals;
        return true;
    case SDLK_DELETE:
        out = KeyCode::Delete;
        return true;
    case SDLK_BACKSPACE:
        out = KeyCode::Backspace;
        return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        out = KeyCode::Return;
        return true;
    case SDLK_LEFT:
        out = KeyCode::Left;
        return true;
    case SDLK_RIGHT:
        out = KeyCode::Right;
        return true;
    case SDLK_UP:
        out = KeyCode::Up;
        return true;
    case SDLK_DOWN:
        out = KeyCode::Down;
        return true;
    default:
        return false;
    }
}

void RequestQuit() {
    // Without a running Application, as when the system is used on its own, the request is
    // dropped.
    if (Application::HasCurrent()) Application::Current().Quit();
}

std::string Where(const InputScriptEvent& ev) {
    return "input script line " + std::to_string(ev.line);
}
} // namespace

InputSystem::InputSystem() {
    Input::Reset();
}

void InputSystem::OnInput() {
    // Comes before both sources: run later, it would wipe the edges and text they had just set.
    Input::BeginFrame();
    // Without SDL's event subsystem the queue is left alone, and a script can still drive the
    // frame.
    if (SDL_WasInit(SDL_INIT_EVENTS)) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            // Listeners run first, so they see the event before Input reflects it, including
            // events HandleEvent ignores.
            for (auto& l : listeners_)
                l(e);
            HandleEvent(e);
        }
    }
    RunScript(Time::frameCount());
}

void InputSystem::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break; // fingers are read as fingers
        int b = ButtonIndex(e.button.button);
        Vec2 p = WindowToReference({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
        if (b < 0) break;
        if (e.type == SDL_MOUSEBUTTONDOWN)
            Input::PressPointer(b, p);
        else
            Input::ReleasePointer(b, p);
        break;
    }
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        Input::MovePointer(
            WindowToReference({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)}));
        break;
    case SDL_FINGERDOWN:
        // Further fingers are ignored until the first one lifts; they do not take over the
        // pointer, since only a new finger-down sets finger_.
        if (fingerDown_) break; // only the first finger is the pointer
        fingerDown_ = true;
        finger_ = e.tfinger.fingerId;
        Input::PressPointer(0, FingerToReference(e));
        break;
    case SDL_FINGERMOTION:
        if (fingerDown_ && e.tfinger.fingerId == finger_) Input::MovePointer(FingerToReference(e));
        break;
    case SDL_FINGERUP:
        // Lifting any other finger must not release the button the first one holds.
        if (!fingerDown_ || e.tfinger.fingerId != finger_) break;
        fingerDown_ = false;
        Input::ReleasePointer(0, FingerToReference(e));
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        KeyCode k;
        // Key repeats are dropped, and k is only set when KeyOf returns true, so the test has to
        // come before its use.
        if (e.key.repeat || !KeyOf(e.key.keysym.sym, k)) break;
        if (e.type == SDL_KEYDOWN)
            Input::PressKey(k);
        else
            Input::ReleaseKey(k);
        break;
    }
    case SDL_TEXTINPUT:
        Input::TypeText(e.text.text);
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) RequestQuit();
        // Releases that happen while another window has the focus never reach us.
        else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            ReleaseAll();
        break;
    case SDL_QUIT:
        RequestQuit();
        break;
    default:
        break;
    }
}

Vec2 InputSystem::FingerToReference(const SDL_Event& e) const {
    // Finger coordinates are 0–1 across the window.
    if (SDL_Window* w = SDL_GetWindowFromID(e.tfinger.windowID)) {
        // Scaled to window coordinates first so that touches take the same mapping as the mouse: x
        // = 0.5 in a window 540 wide is 270 before WindowToReference.
        int width = 0, height = 0;
        SDL_GetWindowSize(w, &width, &height);
        return WindowToReference(
            {e.tfinger.x * static_cast<float>(width), e.tfinger.y * static_cast<float>(height)});
    }
    // With no window to measure, the fraction is taken across the reference screen itself: x = 0.5
    // gives 540.
    return {e.tfinger.x * Input::kReferenceWidth, e.tfinger.y * Input::kReferenceHeight};
}

void InputSystem::ReleaseAll() {
    // Releases at the last known position so that losing focus does not move the pointer. Buttons
    // and keys that are not held ignore the release and get no up edge.
    Vec2 at(Input::mousePosition());
    for (int b = 0; b < 3; ++b)
        Input::ReleasePointer(b, at);
    for (int k = 0; k < kKeyCodeCount; ++k)
        Input::ReleaseKey(static_cast<KeyCode>(k));
    // Forgets the finger too; its later motion and lift are then ignored, and the next finger to
    // go down becomes the pointer.
    fingerDown_ = false;
}

void InputSystem::SetScript(InputScript script) {
    script_ = std::move(script);
    next_ = 0;
    pending_.clear();
    atEnd_.clear();
}

bool InputSystem::LoadScript(const std::string& path) {
    InputScript s = InputScript::LoadFile(path);
    bool ok = s.ok();
    // Installed even when loading failed: the empty script replaces the one that was playing, so
    // scriptDone() turns true.
    SetScript(std::move(s));
    return ok;
}

bool InputSystem::scriptDone() const {
    // Reading the last event is not enough: a final tap still owes its release, and a final
    // screenshot or quit is waiting for the end of the frame.
    return next_ >= script_.events().size() && pending_.empty() && atEnd_.empty();
}

void InputSystem::RunScript(int64_t frame) {
    std::vector<Pending> later;
    // Due releases go before new events. With a key scripted in frames 5 and 6, frame 6 first
    // releases it and then presses it again; the other way round, the second press would be
    // ignored because the key was still held.
    for (const auto& p : pending_) {
        if (p.frame > frame)
            later.push_back(p);
        else if (p.isKey)
            Input::ReleaseKey(p.key);
        else
            Input::ReleasePointer(0, p.point);
    }
    pending_ = std::move(later);

    const auto& events = script_.events();
    // Uses <= so that events of frames already past are caught up rather than stuck; next_ only
    // moves forward, which relies on the events being sorted by frame.
    while (next_ < events.size() && events[next_].frame <= frame)
        Apply(events[next_++], frame);
}

void InputSystem::Apply(const InputScriptEvent& ev, int64_t frame) {
    using K = InputScriptEvent::Kind;
    switch (ev.kind) {
    case K::Press:
        Input::PressPointer(0, ev.point);
        break;
    case K::Release:
        Input::ReleasePointer(0, ev.point);
        break;
    case K::Move:
        Input::MovePointer(ev.point);
        break;
    case K::TapWorld: {
        if (!worldToScreen_) {
            Log::Error(Where(ev) + ": tapworld needs a world-to-screen conversion (none is set); skipped");
            break;
        }
        Vec2 screen = worldToScreen_(ev.point);
        Input::PressPointer(0, screen);
        // Due one frame after the press was applied, not after the frame in the script: a tap for
        // frame 3 applied in frame 10 is released in 11. The screen point is stored, so the
        // release lands where the press did even if the camera moves. The key is only a filler, as
        // isKey is false.
        pending_.push_back({frame + 1, false, KeyCode::Escape, screen});
        break;
    }
    case K::Key: {
        Input::PressKey(ev.key);
        pending_.push_back({frame + 1, true, ev.key, Vec2(0, 0)});
        break;
    }
    case K::Text:
        Input::TypeText(ev.path);
        break;
    case K::Screenshot:
    case K::Quit:
        // Held back because the frame has not been drawn yet at this point.
        atEnd_.push_back(ev);
        break;
    case K::Resize:
        if (resize_)
            resize_(static_cast<int>(ev.point.x), static_cast<int>(ev.point.y));
        else
            Log::Error(Where(ev) + ": no window to resize; skipped");
        break;
    }
}

void InputSystem::OnEndOfFrame() {
    // The list is taken out and emptied before any hook runs, so each item is handled once. Items
    // keep script order, and the loop carries on after a quit, so a screenshot listed behind it is
    // still attempted.
    auto items = std::move(atEnd_);
    atEnd_.clear();
    for (const auto& ev : items) {
        if (ev.kind == InputScriptEvent::Kind::Quit) {
            RequestQuit();
        } else if (!screenshot_) {
            Log::Error(Where(ev) + ": no screenshot facility is set; '" + ev.path + "' not written");
        } else if (!screenshot_(ev.path)) {
            Log::Error(Where(ev) + ": screenshot '" + ev.path + "' failed");
        }
    }
}

} // namespace engine
