#pragma once
#include <limits>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/RaycastHit2D.h"

namespace engine {

class Collider2D;

// Scene queries over the colliders in the simulation (enabled, on active objects), and the
// global settings. Each query first brings the worlds up to date with the transforms. Without
// a PhysicsSystem the queries log an error and find nothing.
class Physics2D {
public:
    static constexpr float kMaxRayDistance = 100000.0f; // world units; longer rays are cut

    // World units per second squared; (0, −9.81) by default.
    static Vec2 gravity();
    static void setGravity(Vec2 g);
    // Whether queries see triggers (true by default).
    static bool queriesHitTriggers();
    static void setQueriesHitTriggers(bool on);

    // The collider that contains the point; when several do, the one nearest the viewer (the
    // lowest world z). Empty when none.
    static Ref<Collider2D> OverlapPoint(Vec2 point);
    // Every collider that contains the point, nearest the viewer first.
    static std::vector<Ref<Collider2D>> OverlapPointAll(Vec2 point);
    // Colliders overlapping the circle (radius in world units, ≥ 0), lowest z first.
    static Ref<Collider2D> OverlapCircle(Vec2 center, float radius);
    static std::vector<Ref<Collider2D>> OverlapCircleAll(Vec2 center, float radius);
    // The first collider along the ray. A ray that starts inside a collider hits it at
    // distance 0 (the one nearest the viewer when several hold the start). `direction` need
    // not be unit length; a zero direction or a negative distance is an error (no hit).
    static RaycastHit2D Raycast(Vec2 origin, Vec2 direction,
                                float distance = std::numeric_limits<float>::infinity());
    // Every collider along the ray, nearest first (those holding the start at distance 0).
    static std::vector<RaycastHit2D> RaycastAll(Vec2 origin, Vec2 direction,
                                                float distance = std::numeric_limits<float>::infinity());
};

} // namespace engine
