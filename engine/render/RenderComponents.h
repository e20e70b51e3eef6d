#pragma once

namespace engine {

// Registers the drawing components (SpriteRenderer, MeshRenderer, LineRenderer, ParticleSystem,
// Camera) for templates and scenes. Sprites, materials and meshes are named by asset key.
void RegisterRenderComponents();

} // namespace engine
