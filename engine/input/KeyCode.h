#pragma once

namespace engine {

// The keys the game reads.
enum class KeyCode {
    Escape,
    LeftControl,
    S,
};
constexpr int kKeyCodeCount = 3;

} // namespace engine
