/*
 * Gives a wooden piece its shape-dependent collider and picture, and removes it on the first tap.
 * Loading and attribute changes both go through ApplyShape, while onTouch starts a tween whose end
 * deletes the piece.
 */
#include "src/objects/Wood.h"

#include "engine/core/Application.h"
#include "engine/core/Transform.h"
#include "src/level/Chapter.h"
#include "src/level/LevelLog.h"
#include "src/libCommon/MyTween.h"
#include "src/objects/Block.h"
#include "src/sound/SoundManager.h"

// Wood asks for the same collider table entries as blocks and stone.
int Wood::ColliderEntry(int nShape) {
    return Block::CollEntry(nShape);
}

void Wood::onLoadData() {
    BaseObject::onLoadData();
    _bIsTouched = false;
    Shape = static_cast<enObjShape>(_cfg ? _cfg->nShape : 0);
    ApplyShape(false);
}

void Wood::ApplyShape(bool bIsUpdate) {
    // Remembered so that onAttrChange rebuilds only when the shape really differs.
    _oldShape = Shape;
    SetCollider(ColliderEntry(static_cast<int>(Shape)), bIsUpdate);
    LoadImage("wood" + std::to_string(static_cast<int>(Shape)));
    SetPhyMat("wood");
}

void Wood::onAttrChange() {
    if (Shape == _oldShape) return;
    LevelLog::Info("shape change!!");
    ApplyShape(true);
}

void Wood::onTouch() {
    if (_bIsTouched) return;
    _bIsTouched = true;
    if (SoundManager* sm = SoundManager::Instance()) sm->PlaySE("click");

    // The tween value is a factor on this starting scale: a piece of scale 2 ends at 0.02, not at
    // 0.01.
    const engine::Vec3 s0 = gameObject()->transform().localScale();
    engine::Ref<Wood> self = engine::RefTo(this);
    auto tween = libCommon::MyTween::To(
        [self, s0](float v) {
            if (!self) return false;
            self->gameObject()->transform().setLocalScale({s0.x * v, s0.y * v, 1.0f});
            return true;
        },
        1.0f, kShrinkTo, kShrinkTime);
    // The chapter removes its own piece; without a chapter the object is destroyed directly.
    tween->OnComplete([self] {
        if (!self) return;
        if (Chapter* ch = self->GetMgr())
            ch->DelObj(self->gameObject());
        else
            engine::Destroy(self->gameObject());
    });
    if (_cfg && _cfg->bHelpObj)
        if (Chapter* ch = GetMgr()) ch->HideHelps();
    BaseObject::onTouch();
}
