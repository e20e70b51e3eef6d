/*
 * Sizes a box collider either from a collider-table row or from the object's saved "collw" and
 * "colly", and writes those keys back on save. Each build path leaves the result in _coll, which
 * Save reads.
 */
#include "src/level/BoxColl.h"

#include "engine/physics/BoxCollider2D.h"
#include "src/level/BaseObject.h"

void BoxColl::Save() {
    BaseCollider::Save();
    auto box = _coll.As<engine::BoxCollider2D>();
    if (!box) return;
    _obj->AddVal("collw", box->size().x);
    _obj->AddVal("colly", box->size().y);
}

engine::Ref<engine::Collider2D> BoxColl::Create(const resmgr::colliderCfg& cfg, bool bIsUpdate) {
    auto points = ParseValue(cfg.szParam);
    if (points.empty()) return {};
    auto box = GetCollider2D<engine::BoxCollider2D>();
    box->setOffset({0, 0});
    engine::Vec2 p = points[0];
    // With a row of (2, 3) and only "collw" = 5 stored, the box is 5 by 3; an update ignores the
    // stored keys and gives 2 by 3.
    box->setSize(bIsUpdate ? p : engine::Vec2(_obj->GetFloat("collw", p.x), _obj->GetFloat("colly", p.y)));
    _coll = box;
    return _coll;
}

engine::Ref<engine::Collider2D> BoxColl::Load() {
    auto box = GetCollider2D<engine::BoxCollider2D>();
    box->setOffset({0, 0});
    engine::Vec2 cur = box->size();
    box->setSize({_obj->GetFloat("collw", cur.x), _obj->GetFloat("colly", cur.y)});
    _coll = box;
    return _coll;
}
