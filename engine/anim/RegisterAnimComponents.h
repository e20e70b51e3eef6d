#pragma once

namespace engine {

// Registers the keyframe animation component ("Animation") for templates and scenes.
void RegisterAnimComponents();

} // namespace engine
