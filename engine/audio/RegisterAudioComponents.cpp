/*
 * Makes AudioSource known to ComponentRegistry, the one sound component type registered here.
 */
#include "engine/audio/RegisterAudioComponents.h"

#include "engine/audio/AudioSource.h"
#include "engine/serialize/ComponentRegistry.h"

namespace engine {

void RegisterAudioComponents() {
    ComponentRegistry::Register<AudioSource>();
}

} // namespace engine
