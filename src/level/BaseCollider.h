#pragma once
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collider2D.h"
#include "src/resmgr/ConfigTables.h"

class BaseObject;

// A short-lived builder of one level object's collider. Building any collider disables the
// object's other colliders, so exactly one is active.
class BaseCollider {
public:
    BaseCollider(BaseObject& obj, int type) : _obj(&obj), _type(type) {}
    virtual ~BaseCollider() = default;

    // Stores "colltype" = the builder's type; subclasses add their size keys.
    virtual void Save();
    // From a collider-table row; nothing in the base.
    virtual engine::Ref<engine::Collider2D> Create(const resmgr::colliderCfg& cfg, bool bIsUpdate);
    // From the object's parameters; nothing in the base.
    virtual engine::Ref<engine::Collider2D> Load();

    engine::Ref<engine::Collider2D> GetColl() const { return _coll; }
    // The collider Save reads its size from.
    void SetColl(engine::Ref<engine::Collider2D> coll) { _coll = std::move(coll); }
    // Points "x,y" separated by "|" (one number: y = 0; empty and unreadable pieces skipped).
    static std::vector<engine::Vec2> ParseValue(const std::string& szParam);

    // Disables every collider on the object, then takes (or adds) its T and enables it.
    template <class T> engine::Ref<T> GetCollider2D() {
        engine::GameObject* go = ObjectOf();
        for (auto& c : go->GetComponents<engine::Collider2D>())
            c->setEnabled(false);
        engine::Ref<T> coll = go->GetComponent<T>();
        if (!coll) coll = go->AddComponent<T>();
        coll->setEnabled(true);
        return coll;
    }

protected:
    engine::GameObject* ObjectOf() const;

    BaseObject* _obj;
    engine::Ref<engine::Collider2D> _coll;
    int _type;
};
