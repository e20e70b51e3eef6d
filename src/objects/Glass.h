#pragma once
#include "engine/core/Math.h"
#include "src/level/BaseObject.h"

// A glass pane: it breaks into fading fragments (through MyDestructon) when something with a
// rigid body hits it hard enough — relative speed × that body's mass above "gdestv" (5; 0 means
// 15) — or when a bomb goes off nearby. "gshtm" is the fragments' fade time (5 s) and "gforce" 1
// makes the break push the bodies around instead of only the fragments. A broken pane stays in
// the chapter's list but no longer exists.
//
// Template: the Glass component, a rigid body (bombs only break pieces that have one), a box or
// polygon collider (the shattering reads its outline) and a sprite renderer; the picture is
// "glass" + shape, the physics material "glass".
class Glass : public BaseObject {
public:
    BP_TYPE_NAME("Glass")

    // The collider table entry of a shape is the shape + this.
    static constexpr int kColliderEntryBase = 11;
    // The threshold in force when "gdestv" is 0.
    static constexpr float kZeroDestValue = 15.0f;
    // An impact pushes the fragments along the relative velocity with this strength.
    static constexpr float kImpactPush = 100.0f;

    bool isDesting = false;
    float _fHideTime = 5.0f;
    float _DestValue = 5.0f;
    bool _bHaveForce = false;

    // Breaks the pane once; vecDir is the extra push given to what the break throws.
    void Destructon(engine::Vec2 vecDir);
    // The impact threshold in force (_DestValue, or kZeroDestValue when it is 0).
    float Threshold() const { return _DestValue == 0.0f ? kZeroDestValue : _DestValue; }

    void OnCollisionEnter2D(const engine::Collision2D& collision) override;
    void onAttrChange() override;
    void onLoadData() override;
    bool onMakeData() override;

private:
    void ApplyShape(bool bIsUpdate);
};
