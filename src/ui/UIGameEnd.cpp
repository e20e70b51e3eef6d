/*
 * Shows the template's message and leads home.
 */
#include "src/ui/UIGameEnd.h"

#include "engine/core/FieldVisitor.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "src/resmgr/ShowRes.h"

void UIGameEnd::Reflect(engine::FieldVisitor& v) {
    BaseUI::Reflect(v);
    v("_szInfo", _szInfo);
}

void UIGameEnd::Start() {
    if (resmgr::ShowRes* show = showRes()) show->ShowImg("uiimg/btnMain", ChildCom<engine::Image>("btnMain"));
    _text = ChildCom<engine::Text>("Text");
    // The message is read once, here; changing _szInfo after Start does not alter the text on
    // screen.
    if (_text) _text->setText(_szInfo);
    engine::Ref<UIGameEnd> self = Self<UIGameEnd>();
    Bind("btnMain", [self] {
        if (IGameFlow* app = self ? self->App() : nullptr) app->ToHome();
    });
}
