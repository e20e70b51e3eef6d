#pragma once
#include "src/level/BaseObject.h"

// Static building material of a board, drawn "Collider" + shape. Its body and collider come from
// the template or the record ("colltype" and the size keys); the collider-table entry its shape
// asks for only counts where the table's key map has been built (the editing tool), never in play.
//
// Template: the Block component, a static Rigidbody2D, a box collider of shape 0's size (2 × 0.4)
// and a SpriteRenderer.
class Block : public BaseObject {
public:
    BP_TYPE_NAME("Block")

    // The collider-table entry of a Block, Stone or Wood shape: 0 → 1, 1 → 4, 2 → 2, 3 → 3,
    // 4 → 5, any other → 1.
    static int CollEntry(int nShape);

    void onLoadData() override;
    void onAttrChange() override;

private:
    void LoadShape(bool bIsUpdate);
};
