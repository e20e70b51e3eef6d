/*
 * Resolves a physics contact to the BaseObject behind it, trying the collider's own object before
 * the object of its attached body.
 */
#include "src/objects/ContactPiece.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "src/level/BaseObject.h"

BaseObject* ContactPiece::Of(engine::Collider2D& other) {
    engine::GameObject* go = other.gameObject();
    if (!go) return nullptr;
    if (auto obj = go->GetComponent<BaseObject>()) return obj.Get();
    if (auto rb = other.attachedRigidbody())
        if (auto obj = rb->gameObject()->GetComponent<BaseObject>()) return obj.Get();
    return nullptr;
}

BaseObject* ContactPiece::Of(const engine::Collision2D& collision) {
    // The body is a fallback for a collision whose collider reference is empty.
    if (engine::Collider2D* c = collision.collider.Get()) return Of(*c);
    if (engine::Rigidbody2D* rb = collision.rigidbody.Get())
        if (auto obj = rb->gameObject()->GetComponent<BaseObject>()) return obj.Get();
    return nullptr;
}
