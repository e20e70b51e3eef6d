#pragma once
#include "src/level/BaseMgr.h"

// Base of the game-side managers (the chapter).
class GameMgr : public BaseMgr {
public:
    const char* TypeName() const override { return "GameMgr"; }
};
