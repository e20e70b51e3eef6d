#pragma once
#include "src/level/BaseObject.h"

// The ground of a board, drawn "land" + shape, with the physics material "land". Its shape asks
// for collider-table entry shape + 6; in play its collider is the record's or the template's.
//
// Template: the Land component, a static Rigidbody2D, a box collider of shape 0's size (4 × 0.6)
// and a SpriteRenderer.
class Land : public BaseObject {
public:
    BP_TYPE_NAME("Land")

    static int CollEntry(int nShape) { return nShape + 6; }

    void onLoadData() override;
    void onAttrChange() override;

private:
    void LoadShape(bool bIsUpdate);
};
