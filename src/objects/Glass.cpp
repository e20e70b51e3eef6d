/*
 * Decides when a pane breaks and hands the breaking to MyDestructon. Loading reads the thresholds
 * and makes sure that component exists; a collision or a direct call then ends in Destructon,
 * where isDesting lets only the first one through.
 */
#include "src/objects/Glass.h"

#include <glm/geometric.hpp>

#include "engine/physics/Collision2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "src/level/Chapter.h"
#include "src/level/LevelLog.h"
#include "src/objects/MyDestructon.h"

void Glass::onLoadData() {
    BaseObject::onLoadData();
    _fHideTime = GetFloat("gshtm", 5.0f);
    _DestValue = GetFloat("gdestv", 5.0f);
    _bHaveForce = GetInt("gforce", 0) == 1;
    isDesting = false;
    Shape = static_cast<enObjShape>(_cfg ? _cfg->nShape : 0);
    if (!gameObject()->GetComponent<MyDestructon>()) gameObject()->AddComponent<MyDestructon>();
    ApplyShape(false);
}

void Glass::ApplyShape(bool bIsUpdate) {
    _oldShape = Shape;
    // Shape 2, for example, takes collider entry 13 and the picture "glass2".
    SetCollider(static_cast<int>(Shape) + kColliderEntryBase, bIsUpdate);
    LoadImage("glass" + std::to_string(static_cast<int>(Shape)));
    SetPhyMat("glass");
}

void Glass::onAttrChange() {
    if (Shape == _oldShape) return;
    LevelLog::Info("shape change!!");
    ApplyShape(true);
}

bool Glass::onMakeData() {
    SetVal("gshtm", _fHideTime, 0.0f);
    SetVal("gdestv", _DestValue, 0.0f);
    SetVal("gforce", _bHaveForce ? 1 : 0, 0);
    return BaseObject::onMakeData();
}

void Glass::OnCollisionEnter2D(const engine::Collision2D& collision) {
    // Only a hit by something with a body counts, since the impact needs its mass.
    if (!collision.rigidbody) return;
    const engine::Vec2 rel = collision.relativeVelocity;
    const float speed = glm::length(rel);
    const float impact = speed * collision.rigidbody->mass();
    // Speed 4 with mass 2 gives 8, which breaks a pane at threshold 5 but not at 15; an impact
    // equal to the threshold does not break it.
    if (!(impact > Threshold())) return;
    // A negative "gdestv" lets even a touch at rest break it: no direction then.
    Destructon(speed > 0.0f ? rel / speed * kImpactPush : engine::Vec2{0, 0});
}

void Glass::Destructon(engine::Vec2 vecDir) {
    if (isDesting) return;
    // Set before the shattering starts, so a further contact cannot start a second one.
    isDesting = true;
    auto des = gameObject()->GetComponent<MyDestructon>();
    if (!des) {
        // A pane built without onLoadData (a template used directly) still breaks.
        LevelLog::Error("glass '" + GetObjName() + "' had no MyDestructon by Destructon");
        des = gameObject()->AddComponent<MyDestructon>();
    }
    des->DoDestructon(
        vecDir, _bHaveForce, [] {}, _fHideTime);
    if (_cfg && _cfg->bHelpObj)
        if (Chapter* ch = GetMgr()) ch->HideHelps();
}
