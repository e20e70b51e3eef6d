#pragma once
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/Rigidbody2D.h"

class MyDestructon;

// The short-lived pusher a shattering leaves behind, on an object of its own named
// "ExplosionForce" at the spot of the shattered piece. One physics step after doExplosion it
// pushes once, with a force falling off linearly with distance: every body around (but one named
// "hero") when the shattering pushes bodies, else only the fragments, whose colliders it switches
// off so that they fall through everything. Its object goes 1000 ms later.
class ExplosionForce : public engine::Behaviour {
public:
    BP_TYPE_NAME("ExplosionForce")

    // Milliseconds the pusher's object outlives doExplosion.
    static constexpr int64_t kLifeMs = 1000;

    engine::Ref<MyDestructon> _mgr;

    // _mgr = mgr; the pusher goes to `position` (world units); after the next physics step it
    // pushes. The shattering's push strength, radius, choice and fragments are read now: the
    // shattered piece (and its MyDestructon) is gone by then. decForce (world units of force)
    // is added to every push unless it is zero. A null mgr is logged and pushes nothing.
    void doExplosion(MyDestructon* mgr, engine::Vec3 position, engine::Vec2 decForce);
    void doExplosion(const engine::Ref<MyDestructon>& mgr, engine::Vec3 position, engine::Vec2 decForce) {
        doExplosion(mgr.Get(), position, decForce);
    }

    // The force law: (1 − d ÷ explosionRadius) × the unit vector from explosionPosition to the
    // body × explosionForce, once, then decForce once when it is not zero. Not clamped: a body
    // beyond the radius is pulled slightly inwards.
    static void AddExplosionForce(engine::Rigidbody2D& body, float explosionForce,
                                  engine::Vec3 explosionPosition, float explosionRadius,
                                  engine::Vec2 decForce);

    // Whether the push has been given.
    bool pushed() const { return _bPushed; }

private:
    void Push();

    float _force = 0;
    float _radius = 0;
    bool _bHaveForce = false;
    std::vector<engine::Ref<engine::GameObject>> _fragments;
    engine::Vec2 _decForce{0, 0};
    bool _bPushed = false;
};
