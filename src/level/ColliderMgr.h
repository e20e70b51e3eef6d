#pragma once
#include "engine/core/Ref.h"
#include "engine/physics/Collider2D.h"
#include "src/resmgr/ConfigTables.h"

class BaseObject;

// Picks the collider builder for a level object: from its parameters ("colltype" 1 box,
// 2 circle, 3 polygon; anything else keeps the template's collider) or from a collider-table row.
class ColliderMgr {
public:
    static engine::Ref<engine::Collider2D> Load(BaseObject& obj);
    static engine::Ref<engine::Collider2D> Create(const resmgr::colliderCfg& cfg, BaseObject& obj,
                                                  bool bIsUpdate);
    // "colltype" and the size keys of the first enabled collider, then "pymater" (its material's
    // name, "" without one); nothing when no collider is enabled.
    static void DoSave(BaseObject& obj);
    // The first enabled collider on the object.
    static engine::Ref<engine::Collider2D> getCur(const BaseObject& obj);
    // The name a physics material is saved under: its name, else the last part of its key.
    static std::string MaterialName(const engine::PhysicsMaterial2D& mat);
};
