#include "src/ui/UIMgr.h"

#include <memory>

#include "src/ui/UIBtns.h"
#include "src/ui/UIFail.h"
#include "src/ui/UIGameEnd.h"
#include "src/ui/UIPause.h"
#include "src/ui/UISucess.h"

void UIMgr::onRegWindow(Callback onFinish) {
    // The templates may arrive in any order; the last one to arrive finishes.
    auto left = std::make_shared<int>(kWindowCount);
    Callback one = [left, onFinish] {
        if (--*left == 0 && onFinish) onFinish();
    };
    CreateUIWindow<UIBtns>(one);
    CreateUIWindow<UIPause>(one);
    CreateUIWindow<UIFail>(one);
    CreateUIWindow<UISucess>(one);
    CreateUIWindow<UIGameEnd>(one);
}
