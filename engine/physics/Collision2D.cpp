/*
 * Looks up the other collider's own object and transform at each call; these may sit below its
 * body's.
 */
#include "engine/physics/Collision2D.h"

#include "engine/physics/Collider2D.h"

namespace engine {

GameObject* Collision2D::gameObject() const { return collider ? collider->gameObject() : nullptr; }
Transform* Collision2D::transform() const { return collider ? collider->transform() : nullptr; }

} // namespace engine
