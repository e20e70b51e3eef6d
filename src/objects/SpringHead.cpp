/*
 * Passes objects that enter or leave the head's trigger to the spring's recipient list, if mgr is
 * set.
 */
#include "src/objects/SpringHead.h"

#include "engine/physics/Collider2D.h"
#include "src/objects/Spring.h"

void SpringHead::OnTriggerEnter2D(engine::Collider2D& other) {
    if (mgr) mgr->AddRecipient(other.gameObject());
}

void SpringHead::OnTriggerExit2D(engine::Collider2D& other) {
    if (mgr) mgr->DelRecipient(other.gameObject());
}
