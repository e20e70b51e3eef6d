#pragma once

namespace engine {

// The keys the game reads.
enum class KeyCode {
    Escape,
    LeftControl,
    S,
    R,   // restart the chapter (desktop)
    F11, // fullscreen on and off (desktop)
};
constexpr int kKeyCodeCount = 5;

} // namespace engine
