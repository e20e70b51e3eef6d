#pragma once
#include "engine/core/Behaviour.h"

// In the editing scene: runs one frame of the object's Mover, Rotater and Animer, then the
// object's own per-frame hook, so motions can be watched while editing. The editor keeps those
// components disabled, so only this preview drives them.
class EditingAnima : public engine::Behaviour {
public:
    BP_TYPE_NAME("EditingAnima")
    void Update() override;
};
