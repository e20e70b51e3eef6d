/*
 * Registers the five drawing component types with the ComponentRegistry by naming each explicitly,
 * so a type that has no line here is not registered by this call.
 */
#include "engine/render/RenderComponents.h"

#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/serialize/ComponentRegistry.h"

namespace engine {

void RegisterRenderComponents() {
    ComponentRegistry::Register<SpriteRenderer>();
    ComponentRegistry::Register<MeshRenderer>();
    ComponentRegistry::Register<LineRenderer>();
    ComponentRegistry::Register<ParticleSystem>();
    ComponentRegistry::Register<Camera>();
}

} // namespace engine
