#include "src/level/DownPanel.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "src/level/BaseObject.h"
#include "src/level_records/enObjType.h"

void DownPanel::OnTriggerEnter2D(engine::Collider2D& other) {
    engine::GameObject* go = other.gameObject();
    if (!go) return;
    auto obj = go->GetComponent<BaseObject>();
    // A ball's collider may sit on a child of the ball's body.
    if (!obj)
        if (auto rb = other.attachedRigidbody()) obj = rb->gameObject()->GetComponent<BaseObject>();
    if (obj && obj->GetObjType() == EOT_Ball) obj->onFail(1);
}
