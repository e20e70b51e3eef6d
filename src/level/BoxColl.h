/*
 * Declares the box variant of BaseCollider; the 1 it passes up is the same number ColliderMgr uses
 * to select it.
 */
#pragma once
#include "src/level/BaseCollider.h"

// Box collider builder: "collw", "colly".
class BoxColl : public BaseCollider {
public:
    explicit BoxColl(BaseObject& obj) : BaseCollider(obj, 1) {}
    void Save() override;
    engine::Ref<engine::Collider2D> Create(const resmgr::colliderCfg& cfg, bool bIsUpdate) override;
    engine::Ref<engine::Collider2D> Load() override;
};
