/*
 * Derives a stone's collider entry and picture from its shape number, on load and again when the
 * shape changes.
 */
#include "src/objects/Stone.h"

#include <string>

#include "src/level/LevelLog.h"
#include "src/objects/Block.h"

void Stone::onLoadData() {
    BaseObject::onLoadData();
    Shape = static_cast<enObjShape>(_cfg ? _cfg->nShape : 0);
    LoadShape(false);
}

void Stone::onAttrChange() {
    if (Shape == _oldShape) return;
    LevelLog::Info("shape change!!");
    if (_cfg) _cfg->nShape = Shape;
    LoadShape(true);
}

void Stone::LoadShape(bool bIsUpdate) {
    // Remembered here so that onAttrChange ignores calls that leave the shape alone.
    _oldShape = Shape;
    SetCollider(Block::CollEntry(Shape), bIsUpdate);
    LoadImage("stone" + std::to_string(static_cast<int>(Shape)));
    SetPhyMat("stone");
}
