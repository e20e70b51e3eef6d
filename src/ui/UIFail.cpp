/*
 * Fills in the chapter text before the fade-in starts and leaves the board standing until the
 * fade-in has ended.
 */
#include "src/ui/UIFail.h"

#include "src/level/Chapter.h"

void UIFail::Awake() {
    LoadImages({{"uiimg/failBK", "back"}, {"uiimg/btnMain", "btnMain"}, {"uiimg/btnReset", "btnReset"}});
}

void UIFail::Start() {
    engine::Ref<UIFail> self = Self<UIFail>();
    Bind("btnMain", [self] {
        if (IGameFlow* app = self ? self->App() : nullptr) app->ToHome();
    });
    Bind("btnReset", [self] {
        if (!self) return;
        // Only starts the fade; Restart follows at once, without waiting for the window to be
        // hidden.
        self->Close(0.5f, nullptr);
        if (IGameFlow* app = self->App()) app->Restart();
    });
}

void UIFail::onOpen() {
    SetText("txtCh", ChapterText());
}

void UIFail::OnShow() {
    if (Chapter* ch = GetChapter()) ch->CloseCh();
}
