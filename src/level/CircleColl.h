/*
 * Declares the circle variant of BaseCollider; its number 2 is the one ColliderMgr selects it by.
 */
#pragma once
#include "src/level/BaseCollider.h"

// Circle collider builder: "collr".
class CircleColl : public BaseCollider {
public:
    explicit CircleColl(BaseObject& obj) : BaseCollider(obj, 2) {}
    void Save() override;
    engine::Ref<engine::Collider2D> Create(const resmgr::colliderCfg& cfg, bool bIsUpdate) override;
    engine::Ref<engine::Collider2D> Load() override;
};
