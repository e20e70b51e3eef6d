/*
 * Turns pointer presses and releases into taps on pieces. Update records the object under the
 * press, compares it with the one under the release and, when they match, reports a tap to its
 * BaseObject. The time of the last single tap is kept on the piece, so pieces are timed
 * independently.
 */
#include "src/level/TouchObject.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "src/level/BaseObject.h"

void TouchObject::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("fDbClickInterval", fDbClickInterval);
}

engine::GameObject* TouchObject::JewelTouchChecker(engine::Vec3 mouseposition) {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return nullptr;
    engine::Vec3 world = cam->ScreenToWorldPoint(mouseposition);
    auto coll = engine::Physics2D::OverlapPoint({world.x, world.y});
    return coll ? coll->gameObject() : nullptr;
}

void TouchObject::Update() {
    if (engine::Input::GetMouseButtonDown(0))
        Pointer = engine::RefTo(JewelTouchChecker(engine::Input::mousePosition()));
    if (!engine::Input::GetMouseButtonUp(0)) return;
    Selected = engine::RefTo(JewelTouchChecker(engine::Input::mousePosition()));
    if (!Pointer || !Selected || Pointer.Get() != Selected.Get()) return;
    auto obj = Selected->GetComponent<BaseObject>();
    if (!obj) return;
    obj->onTouch();
    if (!obj) return; // the tap may have destroyed it at once
    float now = static_cast<float>(engine::Time::realtimeSinceStartup());
    // Zero means no tap is waiting. With 0.5 s, taps at 10.0 and 10.4 make a double tap; the reset
    // to 0 lets a third at 10.6 start a new pair.
    if (obj->doubleCkTime() != 0 && now - obj->doubleCkTime() <= fDbClickInterval) {
        obj->setDoubleCkTime(0);
        obj->onDbTouch();
    } else {
        obj->setDoubleCkTime(now);
    }
}
