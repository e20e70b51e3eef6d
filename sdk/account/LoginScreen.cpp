/*
 * Builds a modal login panel out of engine UI objects and passes the pressed button on to a single
 * callback. Show creates the canvas, shade, panel and buttons, stores the callback and connects
 * both buttons to Choose. The stored callback doubles as the open/closed state: once Cancel or
 * Close has emptied it, further presses do nothing. The owner calls SetBusy while it works on a
 * choice and Close when it is done.
 */
#include "sdk/account/LoginScreen.h"

#include "engine/core/Application.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace account {
namespace {
using engine::GameObject;
using engine::RectTransform;
using engine::Ref;

Ref<GameObject> Box(const std::string& name, engine::Transform* parent, engine::Vec2 pos, engine::Vec2 size) {
    Ref<GameObject> go = RectTransform::CreateUIObject(name, parent);
    auto& rt = static_cast<RectTransform&>(go->transform());
    rt.setAnchoredPosition(pos);
    rt.setSizeDelta(size);
    return go;
}

Ref<engine::Text> Label(engine::Transform* parent, const std::string& text, int size, engine::Color color) {
    Ref<GameObject> go = Box("Text", parent, {0, 0}, {0, 0});
    auto& rt = static_cast<RectTransform&>(go->transform());
    // Anchors on opposite corners, with the zero size delta passed to Box, stretch the label over
    // its whole parent, so the centred text sits in the middle of the button or box.
    rt.setAnchors({0, 0}, {1, 1});
    Ref<engine::Text> t = go->AddComponent<engine::Text>();
    t->setText(text);
    t->setFontSize(size);
    t->setAlignment(engine::Text::Alignment::MiddleCenter);
    t->setColor(color);
    // The label covers the button's image; taking it out of hit testing leaves the press to the
    // button beneath.
    t->raycastTarget = false;
    return t;
}

Ref<engine::Button> MakeButton(const std::string& name, engine::Transform* parent, float y,
                               const std::string& text, engine::Color color) {
    Ref<GameObject> go = Box(name, parent, {0, y}, {560, 140});
    go->AddComponent<engine::Image>()->setColor(color);
    Label(&go->transform(), text, 56, {1, 1, 1, 1});
    return go->AddComponent<engine::Button>();
}
} // namespace

Ref<LoginScreen> LoginScreen::Show(std::function<void(Choice)> onChoice) {
    Ref<GameObject> root = RectTransform::CreateUIObject(kObjectName);
    Ref<engine::Canvas> canvas = root->AddComponent<engine::Canvas>();
    canvas->setSortingOrder(kSortingOrder);
    root->AddComponent<engine::CanvasScaler>();

    // Full-screen shade: also keeps presses from reaching the game below.
    Ref<GameObject> shade = RectTransform::CreateUIObject("shade", &root->transform());
    auto& shadeRect = static_cast<RectTransform&>(shade->transform());
    shadeRect.setAnchors({0, 0}, {1, 1});
    // With stretched anchors the size is counted relative to the parent, so zero means exactly as
    // large as the root.
    shadeRect.setSizeDelta({0, 0});
    shade->AddComponent<engine::Image>()->setColor({0, 0, 0, 0.6f});

    Ref<GameObject> panel = Box("panel", &root->transform(), {0, -60}, {760, 720});
    panel->AddComponent<engine::Image>()->setColor({0.97f, 0.96f, 0.92f, 1});
    Ref<GameObject> title = Box("title", &panel->transform(), {0, 250}, {700, 100});
    Label(&title->transform(), "账号登录", 64, {0.2f, 0.2f, 0.25f, 1});

    Ref<LoginScreen> screen = root->AddComponent<LoginScreen>();
    screen->_onChoice = std::move(onChoice);
    // Panel centre is 60 below the screen centre: buttons at screen y 1000 and 1200.
    screen->_btnGuest = MakeButton("btnGuest", &panel->transform(), 20, "游客登录", {0.18f, 0.55f, 0.9f, 1});
    // The panel sits at -60, so -180 here is -240 from the screen centre, or 960 + 240 = 1200 from
    // the top. The guest button at 20 gives 960 + 40 = 1000, which leaves a gap of 60 between two
    // buttons 140 high.
    screen->_btnCancel = MakeButton("btnCancel", &panel->transform(), -180, "取消", {0.6f, 0.6f, 0.62f, 1});
    Ref<GameObject> status = Box("txtStatus", &panel->transform(), {0, -310}, {700, 60});
    screen->_txtStatus = Label(&status->transform(), "", 36, {0.3f, 0.3f, 0.35f, 1});

    // The listeners hold a Ref and test it on each press, so a press that finds no screen behind
    // it is ignored.
    Ref<LoginScreen> self = screen;
    screen->_btnGuest->onClick.AddListener([self] {
        if (self) self->Choose(Choice::Guest);
    });
    screen->_btnCancel->onClick.AddListener([self] {
        if (self) self->Choose(Choice::Cancel);
    });

    nlohmann::ordered_json fields;
    fields["window"] = kObjectName;
    engine::EventLog::Write("window opened", fields);
    return screen;
}

void LoginScreen::SetBusy(const std::string& status) {
    // Busy is a one-way state: no method of this class turns the buttons on again.
    if (_btnGuest) _btnGuest->setInteractable(false);
    if (_btnCancel) _btnCancel->setInteractable(false);
    if (_txtStatus) _txtStatus->setText(status);
}

void LoginScreen::Choose(Choice c) {
    if (!_onChoice) return;
    // The call goes through a copy because the callback may call Close, which empties _onChoice;
    // without the copy the function object would be destroyed while it is still running.
    auto onChoice = _onChoice; // may close this screen
    // Cancel is reported once at most. Guest keeps the callback, so it is SetBusy that stops a
    // second guest press.
    if (c == Choice::Cancel) _onChoice = nullptr;
    onChoice(c);
}

void LoginScreen::Close() {
    // Emptied before the object is destroyed, so a press that still arrives finds nothing to call.
    _onChoice = nullptr;
    nlohmann::ordered_json fields;
    fields["window"] = kObjectName;
    engine::EventLog::Write("window closed", fields);
    // This is the root object made in Show, with the shade and the panel as its children.
    engine::Destroy(gameObject());
}

} // namespace account
