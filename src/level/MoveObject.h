#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"

// On pieces the player may drag: a press whose upward ray first hits this object's own collider
// starts a drag; the object then follows the pointer exactly (placed by position) until release.
class MoveObject : public engine::Behaviour {
public:
    BP_TYPE_NAME("MoveObject")

    static constexpr float kRayLength = 100.0f; // world units

    bool isClick = false;
    engine::Ref<engine::Transform> curTf;
    engine::Ref<engine::Camera> camera;

    void OnEnable() override;
    void Update() override;
};
