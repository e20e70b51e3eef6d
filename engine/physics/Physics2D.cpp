/*
 * Answers point, circle and ray queries over all worlds of the running PhysicsSystem. Each query
 * syncs the worlds first, checks its arguments, gathers raw hits from each world into one list,
 * and only then orders them, so that results from different worlds rank together. Overlaps are
 * ordered by depth and ray hits by distance, with colliders that hold the ray's origin ahead of
 * the rest. Gravity and the trigger setting are globals here, so they can be read and set while no
 * system runs.
 */
#include "engine/physics/Physics2D.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"

namespace engine {
namespace {

Vec2 g_gravity{0.0f, -9.81f};
bool g_hitTriggers = true;

PhysicsSystem* SyncedSystem(const char* query) {
    PhysicsSystem* s = PhysicsSystem::Instance();
    if (!s) {
        Log::Error(std::string("Physics2D.") + query + ": no PhysicsSystem is running; nothing found");
        return nullptr;
    }
    // size() is read again on each turn, so the loop copes if the list grows during a Sync.
    for (size_t i = 0; i < s->worlds().size(); ++i) s->worlds()[i]->Sync();
    return s;
}

bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Nearest the viewer first (lowest world z), then the older collider.
void SortByDepth(std::vector<Collider2D*>& cs) {
    // Each depth is read once, instead of at each comparison in the sort.
    std::vector<std::pair<float, Collider2D*>> keyed;
    keyed.reserve(cs.size());
    for (Collider2D* c : cs) keyed.emplace_back(c->transform()->position().z, c);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& l, const auto& r) {
        if (l.first != r.first) return l.first < r.first;
        // The id settles equal depths, so the order does not depend on how the worlds listed the
        // colliders.
        return l.second->instanceId() < r.second->instanceId();
    });
    for (size_t i = 0; i < cs.size(); ++i) cs[i] = keyed[i].second;
}

// Worlds append to one list, which is sorted once at the end; front() is then the nearest to the
// viewer across all worlds.
std::vector<Collider2D*> PointHolders(PhysicsSystem& s, Vec2 p) {
    std::vector<Collider2D*> found;
    for (auto& w : s.worlds()) w->QueryPoint(p, g_hitTriggers, found);
    SortByDepth(found);
    return found;
}

std::vector<Ref<Collider2D>> ToRefs(const std::vector<Collider2D*>& cs) {
    std::vector<Ref<Collider2D>> out;
    out.reserve(cs.size());
    for (Collider2D* c : cs) out.push_back(RefTo(c));
    return out;
}

RaycastHit2D MakeHit(Collider2D* c, Vec2 point, Vec2 normal, float distance, float length) {
    RaycastHit2D h;
    h.collider = RefTo(c);
    h.rigidbody = c->attachedRigidbody();
    h.point = point;
    h.normal = normal;
    h.distance = distance;
    // A ray of length 0 is allowed, and its fraction is 0 rather than a division by zero. A hit at
    // 2.5 on a ray of 10 gives 0.25.
    h.fraction = length > 0.0f ? distance / length : 0.0f;
    return h;
}

// Checks a ray's arguments; false (logged) when they make no ray.
bool RayArgs(const char* query, Vec2 origin, Vec2 direction, float& distance, Vec2& unit) {
    float len = glm::length(direction);
    // The negated length test refuses a zero direction and would refuse NaN too.
    if (!Finite(origin) || !Finite(direction) || !(len > 1e-12f)) {
        Log::Error(std::string("Physics2D.") + query + ": the origin must be finite and the direction non-zero");
        return false;
    }
    if (std::isnan(distance) || distance < 0.0f) {
        Log::Error(std::string("Physics2D.") + query + ": the distance must be 0 or more");
        return false;
    }
    unit = direction / len;
    // An infinite distance is accepted and cut here, which keeps the ray's end point computable.
    // The caller's variable changes, so hit fractions refer to the shortened ray.
    distance = std::min(distance, Physics2D::kMaxRayDistance);
    return true;
}

} // namespace

Vec2 Physics2D::gravity() { return g_gravity; }

void Physics2D::setGravity(Vec2 g) {
    if (!Finite(g)) {
        Log::Error("Physics2D.setGravity: gravity must be finite; unchanged");
        return;
    }
    g_gravity = g;
    if (auto* s = PhysicsSystem::Instance()) s->setGravity(g);
}

bool Physics2D::queriesHitTriggers() { return g_hitTriggers; }
void Physics2D::setQueriesHitTriggers(bool on) { g_hitTriggers = on; }

Ref<Collider2D> Physics2D::OverlapPoint(Vec2 point) {
    PhysicsSystem* s = SyncedSystem("OverlapPoint");
    // A non-finite point finds nothing and is not logged.
    if (!s || !Finite(point)) return {};
    auto found = PointHolders(*s, point);
    return found.empty() ? Ref<Collider2D>() : RefTo(found.front());
}

std::vector<Ref<Collider2D>> Physics2D::OverlapPointAll(Vec2 point) {
    PhysicsSystem* s = SyncedSystem("OverlapPointAll");
    if (!s || !Finite(point)) return {};
    return ToRefs(PointHolders(*s, point));
}

std::vector<Ref<Collider2D>> Physics2D::OverlapCircleAll(Vec2 center, float radius) {
    PhysicsSystem* s = SyncedSystem("OverlapCircleAll");
    if (!s) return {};
    // `!(radius >= 0)` catches NaN as well as negative values; radius 0 is allowed.
    if (!Finite(center) || !(radius >= 0.0f) || !std::isfinite(radius)) {
        Log::Error("Physics2D.OverlapCircleAll: the centre must be finite and the radius 0 or more");
        return {};
    }
    std::vector<Collider2D*> found;
    for (auto& w : s->worlds()) w->QueryCircle(center, radius, g_hitTriggers, found);
    SortByDepth(found);
    return ToRefs(found);
}

Ref<Collider2D> Physics2D::OverlapCircle(Vec2 center, float radius) {
    auto all = OverlapCircleAll(center, radius);
    return all.empty() ? Ref<Collider2D>() : all.front();
}

RaycastHit2D Physics2D::Raycast(Vec2 origin, Vec2 direction, float distance) {
    PhysicsSystem* s = SyncedSystem("Raycast");
    Vec2 unit;
    if (!s || !RayArgs("Raycast", origin, direction, distance, unit)) return {};
    // Box2D does not report a shape the ray starts in; that shape is the first hit.
    auto holders = PointHolders(*s, origin);
    // The hit lies at the origin with distance 0. There is no surface to take a normal from, so it
    // points back along the ray.
    if (!holders.empty()) return MakeHit(holders.front(), origin, -unit, 0.0f, distance);
    std::vector<PhysicsWorld::RayHit> hits;
    for (auto& w : s->worlds()) w->RayCast(origin, origin + unit * distance, g_hitTriggers, false, hits);
    if (hits.empty()) return {};
    // Each world casts the same segment, so fractions compare directly across worlds. A fraction
    // of 0.2 on a ray of 50 becomes a distance of 10.
    auto best = std::min_element(hits.begin(), hits.end(), [](auto& l, auto& r) { return l.fraction < r.fraction; });
    return MakeHit(best->collider, best->point, best->normal, best->fraction * distance, distance);
}

std::vector<RaycastHit2D> Physics2D::RaycastAll(Vec2 origin, Vec2 direction, float distance) {
    PhysicsSystem* s = SyncedSystem("RaycastAll");
    Vec2 unit;
    if (!s || !RayArgs("RaycastAll", origin, direction, distance, unit)) return {};
    std::vector<RaycastHit2D> out;
    auto holders = PointHolders(*s, origin);
    for (Collider2D* c : holders) out.push_back(MakeHit(c, origin, -unit, 0.0f, distance));
    std::vector<PhysicsWorld::RayHit> hits;
    for (auto& w : s->worlds()) w->RayCast(origin, origin + unit * distance, g_hitTriggers, true, hits);
    // Hits at equal fractions keep the order in which the worlds delivered them.
    std::stable_sort(hits.begin(), hits.end(), [](auto& l, auto& r) { return l.fraction < r.fraction; });
    for (auto& h : hits) {
        // A collider made of several convex pieces can hold the origin in one and be struck on
        // another further on; it is already listed at distance 0.
        if (std::find(holders.begin(), holders.end(), h.collider) != holders.end()) continue;
        out.push_back(MakeHit(h.collider, h.point, h.normal, h.fraction * distance, distance));
    }
    return out;
}

} // namespace engine
