#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <unordered_map>
#include <vector>
#include <box2d/b2_world.h>
#include <box2d/b2_world_callbacks.h>

#include "engine/core/Math.h"
#include "engine/physics/Affine2.h"

namespace engine {

class BodyLink;
class Collider2D;
class GameObject;
class Rigidbody2D;
class Scene;

// The simulation of one scene: a b2World with the bodies of the scene's Rigidbody2Ds and
// colliders. Box2D is changed only outside b2World::Step; contacts are recorded by the listener
// during the step and handed to Behaviours after it.
//
// Contact messages. Enter is sent once per pair of colliders when they first touch (a collider
// cut into pieces still counts once), exit when the last touch ends. A collider that leaves the
// simulation (disabled, its object deactivated or destroyed, its body switched off) sends the
// trigger exits of its pairs at once, while it still exists; its own object gets them too if
// it is still active. A collider whose shape is rebuilt (new scale, new body) keeps its pairs:
// no exit and enter for a touch that goes on. Messages go to every Behaviour of an active
// object, enabled or not. Events raised by a message are handed out in the same round, in order.
class PhysicsWorld : public b2ContactListener {
public:
    PhysicsWorld(Scene* scene, Vec2 gravity);
    ~PhysicsWorld() override; // leaves every component detached
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    Scene* scene() const { return scene_; }
    b2World& world() { return world_; }
    size_t bodyCount() const { return links_.size(); }
    void setGravity(Vec2 g) { world_.SetGravity({g.x, g.y}); }

    // Components join and leave. Joining takes effect at the next Sync; leaving at once, with
    // its messages sent unless `notify` is false (a component being destroyed without having
    // been disabled: its messages are dropped).
    void AddRigidbody(Rigidbody2D& rb);
    void RemoveRigidbody(Rigidbody2D& rb, bool notify = true);
    void AddCollider(Collider2D& c);
    void RemoveCollider(Collider2D& c, bool notify = true);
    // A Rigidbody2D setting that Box2D must see at once (type, simulated, fixed rotation…).
    void ApplyBodySettings(Rigidbody2D& rb);
    void ApplyMass(BodyLink& link);
    void ApplyMaterial(Collider2D& c);
    void SetDriveTarget(BodyLink& link, b2Vec2 position, float angle);

    // Builds what joined, rebuilds changed shapes and carries transforms moved by code to their
    // bodies. Safe at any time outside a step; queries call it first.
    void Sync();
    // One physics step: Sync, b2World::Step, poses back to transforms, contact messages.
    void Step(float dt, int velocityIterations, int positionIterations);

    // Queries (after a Sync). Colliders appear once each, in Box2D's order.
    void QueryPoint(Vec2 p, bool triggers, std::vector<Collider2D*>& out);
    void QueryCircle(Vec2 center, float radius, bool triggers, std::vector<Collider2D*>& out);
    struct RayHit {
        Collider2D* collider;
        Vec2 point;
        Vec2 normal;
        float fraction;
    };
    void RayCast(Vec2 from, Vec2 to, bool triggers, bool all, std::vector<RayHit>& out);
    bool IsTouching(const Collider2D& a, const Collider2D& b) const;

private:
    struct PairKey {
        const Collider2D* a;
        const Collider2D* b;
        bool operator==(const PairKey& o) const { return a == o.a && b == o.b; }
    };
    struct PairHash {
        size_t operator()(const PairKey& k) const {
            return std::hash<const void*>()(k.a) * 31u ^ std::hash<const void*>()(k.b);
        }
    };
    struct Pair {
        Collider2D* a = nullptr;
        Collider2D* b = nullptr;
        uint64_t id = 0;
        int touching = 0; // fixture contacts now touching
        bool trigger = false;
        bool lingering = false; // touches ended by a rebuild; settled after the next step
        bool deliveredA = false, deliveredB = false;
    };
    enum class EventKind { TriggerEnter, TriggerExit, CollisionEnter };
    struct Event {
        EventKind kind;
        Collider2D* a;
        Collider2D* b;
        GameObject* bodyObjectA;
        GameObject* bodyObjectB;
        uint64_t pairId;
        bool toA, toB;
        Vec2 relativeVelocity; // b's minus a's
        Vec2 normal;           // from a towards b
        std::array<Vec2, 2> points;
        int pointCount;
    };

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;

    static PairKey KeyOf(const Collider2D* x, const Collider2D* y);
    void EndPair(const PairKey& key);
    void EndPairsOf(Collider2D& c); // lingering pairs, which Box2D no longer knows
    void Dispatch();
    void Deliver(const Event& e);

    void CreateBody(Rigidbody2D& rb);
    void AddLink(BodyLink& link);
    void RemoveLink(BodyLink& link);
    void Attach(Collider2D& c);
    void Detach(Collider2D& c, bool relinking);
    void BuildFixtures(Collider2D& c, const Affine2& map);
    void DestroyFixtures(Collider2D& c);
    Rigidbody2D* NearestBody(const Collider2D& c) const;
    bool ChainIntact(const Collider2D& c) const;
    // Nothing has changed the link's object or anything above it since the link's last full
    // look, nor asked for one.
    bool ChainAtRest(const BodyLink& link);
    uint64_t LatestStampFrom(const GameObject* g); // of g and all above it
    bool AtRest(BodyLink& link);                   // nothing a full sync of the link would act on has changed
    void SyncLink(BodyLink& link);
    void SyncCollider(BodyLink& link, Collider2D& c);
    void WakeAround(b2Body* body);
    void WriteBack(BodyLink& link);

    Scene* scene_;
    b2World world_;
    std::vector<BodyLink*> links_;
    std::vector<Rigidbody2D*> pendingBodies_;
    std::vector<Collider2D*> pendingColliders_;
    std::vector<Collider2D*> reattach_;
    std::vector<BodyLink*> driven_;
    std::vector<BodyLink*> strayed_; // objects that moved to another scene
    std::vector<Rigidbody2D*> created_; // made in this sync: pushes asked for before still to give
    bool resolveAll_ = false;        // a body appeared: colliders may belong to it now
    bool syncing_ = false;
    struct {
        const GameObject* from = nullptr;
        uint64_t clock = 0; // Transform::poseClock() when it was worked out
        uint64_t latest = 0;
    } chainMemo_;
    bool checkMaterials_ = true;          // false while a sync knows no material has changed
    unsigned seenMaterialChanges_ = 0;    // PhysicsMaterial2D::changeCount() at the last sync

    // Pairs come and go with every contact; their nodes are recycled rather than allocated.
    std::pmr::unsynchronized_pool_resource pairPool_;
    std::pmr::unordered_map<PairKey, Pair, PairHash> pairs_{&pairPool_};
    std::vector<PairKey> lingering_;
    uint64_t nextPairId_ = 0;
    std::vector<Event> events_;
    size_t nextEvent_ = 0;
    bool dispatching_ = false;
};

} // namespace engine
