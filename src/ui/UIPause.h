#pragma once
#include "src/ui/BaseUI.h"

// The pause menu: continue, home and restart over the running chapter (nothing stops behind it).
class UIPause : public BaseUI {
public:
    BP_TYPE_NAME("UIPause")

    void Awake() override;
    void Start() override;
    void onOpen() override;
};
