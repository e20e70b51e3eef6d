/*
 * Chooses the box, circle or polygon builder for an object and hands the work to it. Loading
 * chooses by the object's "colltype", creation by the table row's type, and saving by the actual
 * class of the live collider. The builders are temporaries that last for one call, so what
 * persists is the collider and the object's values.
 */
#include "src/level/ColliderMgr.h"

#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/PolygonCollider2D.h"
#include "src/level/BaseObject.h"
#include "src/level/BoxColl.h"
#include "src/level/CircleColl.h"
#include "src/level/PolygonColl.h"

engine::Ref<engine::Collider2D> ColliderMgr::Load(BaseObject& obj) {
    // An object without "colltype" reads as -1 and falls to the default, an empty result.
    switch (obj.GetInt("colltype", -1)) {
    case 1:
        return BoxColl(obj).Load();
    case 2:
        return CircleColl(obj).Load();
    case 3:
        return PolygonColl(obj).Load();
    default:
        return {};
    }
}

engine::Ref<engine::Collider2D> ColliderMgr::Create(const resmgr::colliderCfg& cfg, BaseObject& obj,
                                                    bool bIsUpdate) {
    switch (cfg.nType) {
    case 1:
        return BoxColl(obj).Create(cfg, bIsUpdate);
    case 2:
        return CircleColl(obj).Create(cfg, bIsUpdate);
    case 3:
        return PolygonColl(obj).Create(cfg, bIsUpdate);
    default:
        return {};
    }
}

engine::Ref<engine::Collider2D> ColliderMgr::getCur(const BaseObject& obj) {
    if (!obj.gameObject()) return {};
    for (auto& c : obj.gameObject()->GetComponents<engine::Collider2D>())
        if (c->enabled()) return c;
    return {};
}

std::string ColliderMgr::MaterialName(const engine::PhysicsMaterial2D& mat) {
    if (!mat.name().empty()) return mat.name();
    // An unnamed material with the key "phys/ice" is saved as "ice"; a key without a slash is used
    // whole.
    const std::string& key = mat.key();
    size_t slash = key.rfind('/');
    return slash == std::string::npos ? key : key.substr(slash + 1);
}

void ColliderMgr::DoSave(BaseObject& obj) {
    auto cur = getCur(obj);
    if (!cur) return;
    // SetColl must come before Save, since a fresh builder holds no collider and the size keys are
    // read from it.
    auto save = [&](BaseCollider&& builder) {
        builder.SetColl(cur);
        builder.Save();
    };
    if (cur.As<engine::BoxCollider2D>())
        save(BoxColl(obj));
    else if (cur.As<engine::CircleCollider2D>())
        save(CircleColl(obj));
    else if (cur.As<engine::PolygonCollider2D>())
        save(PolygonColl(obj));
    const auto& mat = cur->sharedMaterial();
    obj.AddString("pymater", mat ? MaterialName(*mat) : "");
}
