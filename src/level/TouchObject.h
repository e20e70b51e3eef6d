#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

// On the chapter's object: a press and release of the primary pointer on the same piece is a
// tap (BaseObject::onTouch); two taps within fDbClickInterval seconds of real time add a double
// tap (onDbTouch) to the second one.
class TouchObject : public engine::Behaviour {
public:
    BP_TYPE_NAME("TouchObject")

    engine::Ref<engine::GameObject> Pointer;  // under the point where the last press began
    engine::Ref<engine::GameObject> Selected; // under the point where the last press ended
    float fDbClickInterval = 0.5f;            // seconds

    // The object whose collider holds the screen point (pixels, top-left origin), through the
    // main camera; null when none (or no camera).
    static engine::GameObject* JewelTouchChecker(engine::Vec3 mouseposition);

    void Update() override;
    void Reflect(engine::FieldVisitor& v) override;
};
