/*
 * Holds the pointer, key and typed-text state of the current frame in one static State. The
 * feeding calls change it through Edge, and the Get functions only read it. BeginFrame must run
 * before a frame's input is fed, or the previous frame's edges and text would still show.
 */
#include "engine/input/Input.h"

#include <algorithm>

#include <cmath>

namespace engine {
namespace {
constexpr int kButtons = 3;

// down and up are stored rather than derived from held, so a press and release within one frame
// leave down and up true and held false, and the tap is not lost.
struct Edge {
    bool down = false, up = false, held = false;
    void Press() {
        if (held) return;
        held = true;
        down = true;
    }
    void Release() {
        if (!held) return;
        held = false;
        up = true;
    }
};

struct State {
    Edge buttons[kButtons];
    Edge keys[kKeyCodeCount];
    Vec2 position{0, 0};
    std::string typed;
};
State& S() {
    static State state;
    return state;
}

// Null for an index outside the array, which makes the getters answer false and the feeding calls
// skip the button.
Edge* Button(int b) {
    return b >= 0 && b < kButtons ? &S().buttons[b] : nullptr;
}
Edge* Key(KeyCode k) {
    int i = static_cast<int>(k);
    return i >= 0 && i < kKeyCodeCount ? &S().keys[i] : nullptr;
}
void Place(Vec2 p) {
    // A NaN or infinite point keeps the last position; the press or release that came with it
    // still counts.
    if (std::isfinite(p.x) && std::isfinite(p.y)) S().position = p;
}
} // namespace

bool Input::GetMouseButtonDown(int button) {
    return Button(button) && Button(button)->down;
}
bool Input::GetMouseButtonUp(int button) {
    return Button(button) && Button(button)->up;
}
bool Input::GetMouseButton(int button) {
    return Button(button) && Button(button)->held;
}
Vec3 Input::mousePosition() {
    return {S().position.x, S().position.y, 0.0f};
}
Vec3 Input::mousePositionBottomLeft() {
    return {S().position.x, kReferenceHeight - S().position.y, 0.0f};
}

bool Input::GetKeyDown(KeyCode key) {
    return Key(key) && Key(key)->down;
}
bool Input::GetKeyUp(KeyCode key) {
    return Key(key) && Key(key)->up;
}
bool Input::GetKey(KeyCode key) {
    return Key(key) && Key(key)->held;
}

void Input::BeginFrame() {
    for (Edge& e : S().buttons)
        e.down = e.up = false;
    for (Edge& e : S().keys)
        e.down = e.up = false;
    S().typed.clear();
}

const std::string& Input::inputString() {
    return S().typed;
}

void Input::TypeText(const std::string& text) {
    // A frame's typing is bounded; anything longer is a runaway script or paste.
    constexpr size_t kMaxTyped = 4096;
    std::string& t = S().typed;
    // Appends only what still fits, in bytes: with 4000 held, 96 more are taken, and with 4096
    // held, none.
    t.append(text, 0, kMaxTyped - std::min(kMaxTyped, t.size()));
}

void Input::PressPointer(int button, Vec2 position) {
    Place(position);
    if (Edge* e = Button(button)) e->Press();
}

void Input::ReleasePointer(int button, Vec2 position) {
    Place(position);
    if (Edge* e = Button(button)) e->Release();
}

void Input::MovePointer(Vec2 position) {
    Place(position);
}

void Input::PressKey(KeyCode key) {
    if (Edge* e = Key(key)) e->Press();
}

void Input::ReleaseKey(KeyCode key) {
    if (Edge* e = Key(key)) e->Release();
}

void Input::Reset() {
    // Clears held without setting up, so code waiting for a release edge sees none.
    S() = State{};
}

} // namespace engine
