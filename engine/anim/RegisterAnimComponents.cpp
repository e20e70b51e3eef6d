/*
 * Makes the Animation component known to ComponentRegistry through one function call.
 */
#include "engine/anim/RegisterAnimComponents.h"

#include "engine/anim/Animation.h"
#include "engine/serialize/ComponentRegistry.h"

namespace engine {

void RegisterAnimComponents() {
    ComponentRegistry::Register<Animation>();
}

} // namespace engine
