#pragma once

namespace engine {
class Collider2D;
struct Collision2D;
} // namespace engine
class BaseObject;

// The level object a contact came from: the one on the collider's own object or, for a collider
// that is part of a compound body, the one on the body's object. Null for anything else.
class ContactPiece {
public:
    static BaseObject* Of(engine::Collider2D& other);
    static BaseObject* Of(const engine::Collision2D& collision);
};
