/*
 * Drags one piece with the primary pointer. Update picks up a press that hits this object, drops
 * it on release and otherwise moves the piece under the pointer; isClick carries that state
 * between frames. Without a main camera it does nothing that frame.
 */
#include "src/level/MoveObject.h"

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"

void MoveObject::OnEnable() {
    camera = engine::RefTo(engine::Camera::main());
}

void MoveObject::Update() {
    if (!camera) camera = engine::RefTo(engine::Camera::main());
    if (!camera) return;
    if (engine::Input::GetMouseButtonDown(0) && !isClick) {
        engine::Vec3 world = camera->ScreenToWorldPoint(engine::Input::mousePosition());
        auto hit = engine::Physics2D::Raycast({world.x, world.y}, {0, 1}, kRayLength);
        if (hit && hit.collider->transform() == transform()) {
            isClick = true;
            curTf = engine::RefTo(transform());
        }
    }
    if (engine::Input::GetMouseButtonUp(0)) {
        isClick = false;
        return;
    }
    if (!isClick || !curTf) return;
    engine::Vec3 vp = camera->ScreenToViewportPoint(engine::Input::mousePosition());
    engine::Vec3 camPos = camera->gameObject()->transform().position();
    // Depth is the piece's z offset from the camera, since the pointer itself gives just two
    // coordinates.
    vp.z = curTf->position().z - camPos.z;
    curTf->setPosition(camera->ViewportToWorldPoint(vp));
}
