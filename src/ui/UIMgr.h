#pragma once
#include "src/ui/UIManager.h"

// The play scene's window manager: the in-game buttons, pause, fail, success and end-of-game
// windows.
class UIMgr : public UIManager {
public:
    BP_TYPE_NAME("UIMgr")

    static constexpr int kWindowCount = 5;

    void onRegWindow(Callback onFinish) override;
};
