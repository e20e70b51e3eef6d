/*
 * Asks for the collider entry, picture and physics material that go with a block's shape, on
 * loading and after a change of shape.
 */
#include "src/objects/Block.h"

#include <string>

#include "src/level/LevelLog.h"

int Block::CollEntry(int nShape) {
    switch (nShape) {
    case 1:
        return 4;
    case 2:
        return 2;
    case 3:
        return 3;
    case 4:
        return 5;
    default:
        return 1;
    }
}

void Block::onLoadData() {
    BaseObject::onLoadData();
    Shape = static_cast<enObjShape>(_cfg ? _cfg->nShape : 0);
    LoadShape(false);
}

void Block::onAttrChange() {
    if (Shape == _oldShape) return;
    LevelLog::Info("shape change!!");
    if (_cfg) _cfg->nShape = Shape;
    LoadShape(true);
}

void Block::LoadShape(bool bIsUpdate) {
    // Recorded here so that onAttrChange does nothing until the shape differs from the one last
    // applied.
    _oldShape = Shape;
    SetCollider(CollEntry(Shape), bIsUpdate);
    LoadImage("Collider" + std::to_string(static_cast<int>(Shape)));
    SetPhyMat("block");
}
