#pragma once

namespace engine {

// The keys the game reads.
enum class KeyCode {
    Escape,
    LeftControl,
    S,
    R,   // restart the chapter (desktop)
    F11, // fullscreen on and off (desktop)
    // the level editor's keys
    Z,
    Y,
    P,
    Q,
    E,
    Minus,
    Equals,
    Delete,
    Backspace,
    Return,
    Left,
    Right,
    Up,
    Down,
};
constexpr int kKeyCodeCount = 19;

} // namespace engine
