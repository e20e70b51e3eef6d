#pragma once
#include "src/ui/BaseUI.h"

// The window a lost chapter ends in: restart or home. Once visible it clears the board.
class UIFail : public BaseUI {
public:
    BP_TYPE_NAME("UIFail")

    void Awake() override;
    void Start() override;
    void onOpen() override;
    void OnShow() override;
};
