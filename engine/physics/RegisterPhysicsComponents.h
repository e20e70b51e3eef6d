#pragma once

namespace engine {

// Registers Rigidbody2D, BoxCollider2D, CircleCollider2D and PolygonCollider2D with the
// component registry, so templates and scenes can name them. Safe to call more than once.
void RegisterPhysicsComponents();

} // namespace engine
