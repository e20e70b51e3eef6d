/*
 * Calls Update by hand on whichever of the three motions the object has, in a fixed order, and
 * then on the object itself.
 */
#include "src/level/EditingAnima.h"

#include "engine/core/GameObject.h"
#include "src/level/BaseMotion.h"
#include "src/level/BaseObject.h"

void EditingAnima::Update() {
    auto obj = gameObject()->GetComponent<BaseObject>();
    if (!obj) return;
    for (const char* name : {"Mover", "Rotater", "Animer"})
        if (BaseMotion* m = BaseMotion::Of(*obj, name)) m->Update();
    obj->Update();
}
