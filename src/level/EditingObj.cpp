/*
 * Keeps delayed events running in the editing scene and tracks the Control and S keys across
 * frames to recognise a save command. Reflect exposes the scene's settings to the engine's field
 * visitor after the base class's own fields.
 */
#include "src/level/EditingObj.h"

#include "engine/core/FieldVisitor.h"
#include "engine/input/Input.h"
#include "src/level/LevelLog.h"
#include "src/libCommon/DelayEvent.h"

void EditingObj::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("goCanvas", goCanvas);
    v("fWidthAdd", fWidthAdd);
    v("fHeightAdd", fHeightAdd);
    v("fCoinsCD", fCoinsCD);
    v("fBaseScore", fBaseScore);
    v("fCoinsScore", fCoinsScore);
}

void EditingObj::Update() {
    libCommon::DelayEvent::Update();
    using engine::Input;
    using engine::KeyCode;
    if (Input::GetKeyDown(KeyCode::LeftControl)) bCtrlDown = true;
    if (Input::GetKeyUp(KeyCode::LeftControl)) bCtrlDown = false;
    // Control must be held when S goes down, but may be let go before S is released.
    if (bCtrlDown && Input::GetKeyDown(KeyCode::S)) bCSDown = true;
    if (bCSDown && Input::GetKeyUp(KeyCode::S)) {
        bCSDown = false;
        LevelLog::Info("save!!!!");
    }
}
