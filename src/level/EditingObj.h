#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

// The level-editing scene's pump: runs the shared delayed events every frame and watches for
// Control+S, logging "save!!!!" when S is released after it; the editor tool does the saving
// (every object's GetData into a ChapterCfg with the settings below).
class EditingObj : public engine::Behaviour {
public:
    BP_TYPE_NAME("EditingObj")

    engine::Ref<engine::GameObject> goCanvas;
    bool bCtrlDown = false;
    bool bCSDown = false;
    float fWidthAdd = 0, fHeightAdd = 0, fCoinsCD = 0;
    float fBaseScore = 1;
    float fCoinsScore = 2;

    void Update() override;
    void Reflect(engine::FieldVisitor& v) override;
};
