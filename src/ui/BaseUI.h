#pragma once
#include "src/ui/IGameFlow.h"
#include "src/ui/UIWindow.h"

class Chapter;

// Base of the play scene's windows: their application carries the flow operations.
class BaseUI : public UIWindow<IGameFlow> {
public:
    void onClose() override {}
    void onOpen() override {}

protected:
    // The play scene's registered chapter, or null.
    Chapter* GetChapter() const;
    // The selected chapter number as the windows show it.
    static std::string ChapterText();
};
