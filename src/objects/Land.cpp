/*
 * Applies a ground piece's shape on loading and, when the shape is edited, stores it in the record
 * before reapplying collider, picture and material.
 */
#include "src/objects/Land.h"

#include <string>

void Land::onLoadData() {
    BaseObject::onLoadData();
    Shape = static_cast<enObjShape>(_cfg ? _cfg->nShape : 0);
    LoadShape(false);
}

void Land::onAttrChange() {
    if (Shape == _oldShape) return;
    if (_cfg) _cfg->nShape = Shape;
    LoadShape(true);
}

void Land::LoadShape(bool bIsUpdate) {
    _oldShape = Shape;
    SetCollider(CollEntry(Shape), bIsUpdate);
    LoadImage("land" + std::to_string(static_cast<int>(Shape)));
    SetPhyMat("land");
}
