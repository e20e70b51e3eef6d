#pragma once
#include "src/app/BaseMgr.h"

// Base of the game-side managers (the chapter).
class GameMgr : public BaseMgr {
public:
    const char* TypeName() const override { return "GameMgr"; }
};
