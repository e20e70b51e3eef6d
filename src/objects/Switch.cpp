/*
 * Ties a switch to a door among the chapter's objects and opens it on the first hard hit. The
 * search waits for onLoadEnd, which receives the parent whose children are compared by name;
 * OnCollisionEnter2D then uses the stored door.
 */
#include "src/objects/Switch.h"

#include <glm/geometric.hpp>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collision2D.h"
#include "src/level/Chapter.h"
#include "src/level/LevelLog.h"
#include "src/objects/Door.h"

Door* Switch::GetDoor() const {
    return _door.Get();
}

void Switch::onLoadData() {
    LoadImage("Switchoff");
    BaseObject::onLoadData();
}

void Switch::onLoadEnd(engine::Transform* tsParent) {
    const std::string name = GetString("door", "");
    _door.Reset();
    if (!name.empty() && tsParent) {
        // Effects placed under the chapter may share the name (a door's frames are named "door").
        for (const auto& child : tsParent->gameObject()->children()) {
            if (child->IsDestroyed() || child->name() != name) continue;
            // The assignment doubles as the test: a child of the right name without a Door
            // component leaves _door empty and the search goes on.
            if ((_door = child->GetComponent<Door>())) break;
        }
    }
    if (_door) return;
    LevelLog::Error("switch '" + GetObjName() + "': door '" + name +
                    "' is no door of the chapter, removed by onLoadEnd");
    engine::Destroy(gameObject());
}

bool Switch::onMakeData() {
    if (!_door) return false;
    AddString("door", _door->gameObject()->name());
    return BaseObject::onMakeData();
}

void Switch::OnCollisionEnter2D(const engine::Collision2D& collision) {
    if (isDesting || glm::length(collision.relativeVelocity) <= kHitSpeed) return;
    // Set before the door is opened, so any further contact returns at the test above.
    isDesting = true;
    LoadImage("Switchon");
    if (_door) _door->doOpen();
    if (_cfg && _cfg->bHelpObj)
        if (Chapter* ch = GetMgr()) ch->HideHelps();
}
