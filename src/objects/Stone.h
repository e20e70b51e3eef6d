#pragma once
#include "src/level/BaseObject.h"

// Static building material drawn "stone" + shape, with the physics material "stone". It asks for
// the same collider-table entries as a Block; in play its collider is the record's or the
// template's.
//
// Template: the Stone component, a static Rigidbody2D, a box collider of shape 0's size (2 × 0.4)
// and a SpriteRenderer.
class Stone : public BaseObject {
public:
    BP_TYPE_NAME("Stone")

    void onLoadData() override;
    void onAttrChange() override;

private:
    void LoadShape(bool bIsUpdate);
};
