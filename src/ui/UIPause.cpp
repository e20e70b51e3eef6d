/*
 * Loads the pause window's pictures and wires its buttons. The handlers keep a Ref to the window
 * and test it before use, because a click handler can outlive the window.
 */
#include "src/ui/UIPause.h"

void UIPause::Awake() {
    LoadImages({{"uiimg/pauseBK", "back"},
                {"uiimg/btnMain", "btnMain"},
                {"uiimg/btnContinue", "btnContinue"},
                {"uiimg/btnReset", "btnReset"}});
}

void UIPause::Start() {
    engine::Ref<UIPause> self = Self<UIPause>();
    Bind("btnContinue", [self] {
        if (self) self->Close(0.2f, nullptr);
    });
    Bind("btnMain", [self] {
        if (IGameFlow* app = self ? self->App() : nullptr) app->ToHome();
    });
    Bind("btnReset", [self] {
        if (!self) return;
        // The close starts before the restart is requested.
        self->Close(0.5f, nullptr);
        if (IGameFlow* app = self->App()) app->Restart();
    });
}

void UIPause::onOpen() {
    SetText("txtCh", ChapterText());
}
