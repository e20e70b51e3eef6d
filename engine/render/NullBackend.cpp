/*
 * Refuses a capture with a logged error and a null surface.
 */
#include "engine/render/NullBackend.h"

#include "engine/core/Log.h"

namespace engine {

SDL_Surface* NullBackend::CaptureFrame() {
    Log::Error("no frame to capture: this run draws nothing");
    return nullptr;
}

} // namespace engine
