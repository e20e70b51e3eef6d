/*
 * Gives a shattering its delayed push. doExplosion copies what it needs from the MyDestructon,
 * queues Push for after the next physics step and schedules the object's removal. Push then picks
 * its targets by _bHaveForce and hands each body to AddExplosionForce.
 */
#include "src/objects/ExplosionForce.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "src/level/LevelLog.h"
#include "src/objects/MyDestructon.h"

void ExplosionForce::doExplosion(MyDestructon* mgr, engine::Vec3 position, engine::Vec2 decForce) {
    _mgr = engine::RefTo(mgr);
    gameObject()->transform().setPosition(position);
    _decForce = decForce;
    if (!mgr) {
        LevelLog::Error("ExplosionForce has no shattering to push for by doExplosion");
    } else {
        _force = mgr->_force;
        _radius = mgr->_radius;
        _bHaveForce = mgr->_bHaveForce;
        _fragments.clear();
        for (const auto& piece : mgr->_fragments)
            _fragments.push_back(piece);
        // The routine holds a Ref that may have emptied by the time it runs, hence the check
        // before Push.
        engine::Ref<ExplosionForce> self = engine::RefTo(this);
        engine::Routine::Start(
            self,
            [self] {
                if (self) self->Push();
                return engine::RoutineWait::Done;
            },
            engine::RoutineWait::FixedStep);
    }
    // Reached for a null mgr too, so a pusher with nothing to do is still removed.
    engine::Destroy(gameObject(), kLifeMs);
}

void ExplosionForce::Push() {
    if (_bPushed) return;
    _bPushed = true;
    const engine::Vec3 at = gameObject()->transform().position();
    if (_bHaveForce) {
        for (auto& coll : engine::Physics2D::OverlapCircleAll({at.x, at.y}, _radius)) {
            if (!coll) continue;
            engine::GameObject* go = coll->gameObject();
            auto rb = go->GetComponent<engine::Rigidbody2D>();
            if (!rb || go->name() == "hero") continue;
            AddExplosionForce(*rb, _force, at, _radius, _decForce);
        }
        return;
    }
    for (auto& piece : _fragments) {
        // A fragment may have been destroyed during the wait for the physics step.
        if (!piece) continue;
        if (auto coll = piece->GetComponent<engine::Collider2D>()) coll->setEnabled(false);
        if (auto rb = piece->GetComponent<engine::Rigidbody2D>())
            AddExplosionForce(*rb, _force, at, _radius, _decForce);
    }
}

void ExplosionForce::AddExplosionForce(engine::Rigidbody2D& body, float explosionForce,
                                       engine::Vec3 explosionPosition, float explosionRadius,
                                       engine::Vec2 decForce) {
    const engine::Vec3 v = body.gameObject()->transform().position() - explosionPosition;
    const float d = glm::length(v);
    // A body right at the centre has no direction and a zero radius would divide by zero, so both
    // get decForce alone.
    if (explosionRadius > 0 && d > 1e-6f) {
        const engine::Vec3 dir = v / d;
        // With force 100 and radius 4, a body 1 away gets 75 outwards, and one 5 away gets -25,
        // which points inwards.
        const float k = (1 - d / explosionRadius) * explosionForce;
        body.AddForce({dir.x * k, dir.y * k});
    }
    if (glm::dot(decForce, decForce) >= 1e-10f) body.AddForce(decForce);
}
