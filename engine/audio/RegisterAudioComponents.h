#pragma once

namespace engine {

// Registers the sound component ("AudioSource") for templates and scenes.
void RegisterAudioComponents();

} // namespace engine
