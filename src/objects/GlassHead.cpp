/*
 * Forwards collisions above the spring's speed limit to mgr->doDestruction, and ignores every
 * collision while mgr is empty.
 */
#include "src/objects/GlassHead.h"

#include "engine/physics/Collision2D.h"
#include "src/objects/Spring.h"

void GlassHead::OnCollisionEnter2D(const engine::Collision2D& collision) {
    if (!mgr || glm::length(collision.relativeVelocity) <= Spring::kGlassBreakSpeed) return;
    mgr->doDestruction(collision);
}
