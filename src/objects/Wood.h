#pragma once
#include "src/level/BaseObject.h"

// A wooden piece the player removes with a tap: it clicks and shrinks away over 0.4 s, then the
// chapter drops it. Only the first tap counts.
//
// Template: the Wood component, a rigid body, a collider and a sprite renderer; the picture is
// "wood" + shape, the physics material "wood".
class Wood : public BaseObject {
public:
    BP_TYPE_NAME("Wood")

    static constexpr float kShrinkTime = 0.4f;
    static constexpr float kShrinkTo = 0.01f;

    // The collider table entry a shape asks for (0 → 1, 1 → 4, 2 → 2, 3 → 3, 4 → 5, other → 1).
    static int ColliderEntry(int nShape);

    bool IsTouched() const { return _bIsTouched; }

    void onTouch() override;
    void onAttrChange() override;
    void onLoadData() override;

private:
    void ApplyShape(bool bIsUpdate);

    bool _bIsTouched = false;
};
