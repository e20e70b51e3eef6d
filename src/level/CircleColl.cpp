/*
 * Sizes a circle collider from a table row or from the object's saved "collr", and stores the
 * radius back on save. Both build paths centre the circle and leave it in _coll for Save.
 */
#include "src/level/CircleColl.h"

#include "engine/physics/CircleCollider2D.h"
#include "src/level/BaseObject.h"

void CircleColl::Save() {
    BaseCollider::Save();
    if (auto circle = _coll.As<engine::CircleCollider2D>()) _obj->AddVal("collr", circle->radius());
}

engine::Ref<engine::Collider2D> CircleColl::Create(const resmgr::colliderCfg& cfg, bool bIsUpdate) {
    auto points = ParseValue(cfg.szParam);
    if (points.empty()) return {};
    // Only the x of the first point counts: (1.5, 4) gives a radius of 1.5.
    float r = points[0].x;
    // The table's radius is stored first, so it wins over the record's own.
    _obj->AddVal("collr", r);
    auto circle = GetCollider2D<engine::CircleCollider2D>();
    circle->setOffset({0, 0});
    circle->setRadius(bIsUpdate ? r : _obj->GetFloat("collr", r));
    _coll = circle;
    return _coll;
}

engine::Ref<engine::Collider2D> CircleColl::Load() {
    auto circle = GetCollider2D<engine::CircleCollider2D>();
    circle->setOffset({0, 0});
    // Without a stored "collr" the collider keeps the radius it already has.
    circle->setRadius(_obj->GetFloat("collr", circle->radius()));
    _coll = circle;
    return _coll;
}
