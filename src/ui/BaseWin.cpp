/*
 * Takes a window between hidden and shown and gives subclasses lookups for children, pictures and
 * services. Opening calls onOpen, activates the object, raises the transparency and then calls
 * OnShow; closing calls onClose, lowers it, deactivates the object and then calls OnHide. Both go
 * through Fade, or finish at once for near-zero times, and share the counter _nFadeGen, which
 * tells a running tween whether it is still the current one. Create has to run before _app() can
 * answer.
 */
#include "src/ui/BaseWin.h"

#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "src/level/AppObject.h"
#include "src/libCommon/CommTrace.h"
#include "src/libCommon/MyTween.h"
#include "src/resmgr/CLoadListImg.h"
#include "src/resmgr/ResManager.h"
#include "src/ui/UIManager.h"

namespace {
constexpr float kInstant = 0.00001f;

// Tests a child before descending into it, so a match higher up a branch wins over one below it,
// while an earlier sibling's whole subtree comes before a later sibling. The root itself is not
// tested.
engine::GameObject* FindDeep(engine::GameObject& root, const std::string& name) {
    for (const auto& child : root.children()) {
        if (child->name() == name) return child.get();
        if (engine::GameObject* found = FindDeep(*child, name)) return found;
    }
    return nullptr;
}
} // namespace

void BaseWin::Create(UIManager* gameUI) {
    _gameUI = engine::RefTo(gameUI);
    OnCreate();
}

bool BaseWin::IsShow() const {
    return gameObject()->activeSelf();
}

AppObject* BaseWin::_app() const {
    return _gameUI ? _gameUI->_App.Get() : nullptr;
}

resmgr::ResLoader* BaseWin::resLoader() const {
    // The fallback also serves an application whose own Loader is null.
    if (AppObject* app = _app(); app && app->Loader) return app->Loader;
    resmgr::ResManager* mgr = resmgr::ResManager::Instance();
    return mgr ? mgr->Loader : nullptr;
}

resmgr::ShowRes* BaseWin::showRes() const {
    if (AppObject* app = _app(); app && app->resShow) return app->resShow;
    resmgr::ResManager* mgr = resmgr::ResManager::Instance();
    return mgr ? mgr->resShow : nullptr;
}

void BaseWin::ReleaseWindow() {
    engine::Destroy(gameObject());
}

float BaseWin::Alpha() const {
    auto group = gameObject()->GetComponent<engine::CanvasGroup>();
    return group ? group->alpha() : 1.0f;
}

engine::CanvasGroup& BaseWin::Group() {
    auto group = gameObject()->GetComponent<engine::CanvasGroup>();
    if (!group) group = gameObject()->AddComponent<engine::CanvasGroup>();
    return *group;
}

// onOpen runs while the object is still inactive, so a subclass can set its texts before the
// window appears; OnShow waits for the end of the fade.
void BaseWin::Open(float fTime, Callback cbFinish) {
    if (IsShow()) {
        if (cbFinish) cbFinish();
        return;
    }
    onOpen();
    gameObject()->SetActive(true);
    Report("window opened");
    engine::Ref<BaseWin> self = engine::RefTo(this);
    auto shown = [self, cbFinish] {
        if (!self) return;
        self->Report("window shown");
        self->OnShow();
        if (cbFinish) cbFinish();
    };
    if (std::fabs(fTime) <= kInstant) {
        // Raising the counter retires a fade still in progress, so its next step cannot overwrite
        // the full value set here.
        ++_nFadeGen;
        Group().setAlpha(1.0f);
        shown();
        return;
    }
    Group().setAlpha(kFadeFloor);
    Fade(1.0f, fTime, shown);
}

// A window closed partway through its opening, say at 0.4, fades from 0.4 down to 0.1, and the
// opening's OnShow and cbFinish do not run.
void BaseWin::Close(float fTime, Callback cbFinish) {
    if (!IsShow()) {
        if (cbFinish) cbFinish();
        return;
    }
    onClose();
    engine::Ref<BaseWin> self = engine::RefTo(this);
    auto hidden = [self, cbFinish] {
        if (!self) return;
        self->gameObject()->SetActive(false);
        self->Report("window closed");
        self->OnHide();
        if (cbFinish) cbFinish();
    };
    if (std::fabs(fTime) <= kInstant) {
        ++_nFadeGen;
        hidden();
        return;
    }
    Fade(kFadeFloor, fTime, hidden);
}

// Each fade keeps the counter value it started with. If one started as 7 and a Close raises the
// counter to 8, the older tween returns false at its next step and its onDone is skipped.
void BaseWin::Fade(float target, float fTime, Callback onDone) {
    const uint64_t gen = ++_nFadeGen;
    engine::Ref<BaseWin> self = engine::RefTo(this);
    engine::Ref<engine::CanvasGroup> group = engine::RefTo(&Group());
    auto tween = libCommon::MyTween::To(
        [self, group, gen](float v) {
            if (!self || !group || self->_nFadeGen != gen) return false;
            group->setAlpha(v);
            return true;
        },
        group->alpha(), target, fTime);
    tween->OnComplete([self, gen, onDone] {
        if (self && self->_nFadeGen == gen) onDone();
    });
}

engine::GameObject* BaseWin::FindChild(const std::string& name) const {
    if (engine::GameObject* go = gameObject()->Find(name)) return go;
    return FindDeep(*gameObject(), name);
}

bool BaseWin::Bind(const std::string& name, Callback onClick) {
    auto btn = ChildCom<engine::Button>(name);
    if (!btn) {
        std::string msg = std::string("no button ") + name + " in window " + TypeName() + " by Bind";
        engine::Log::Error(msg);
        libCommon::CommTrace::Error(msg);
        return false;
    }
    btn->onClick.AddListener(std::move(onClick));
    return true;
}

void BaseWin::SetText(const std::string& child, const std::string& text) {
    if (auto t = ChildCom<engine::Text>(child)) t->setText(text);
}

void BaseWin::LoadImages(const std::vector<std::pair<std::string, std::string>>& lstImg) {
    resmgr::CLoadListImg list(transform());
    list.resShow = showRes();
    // A child that is absent or carries no image is left out without a log entry.
    for (const auto& [image, child] : lstImg)
        if (auto img = ChildCom<engine::Image>(child)) list.AddImg(image, img);
    list.Show();
}

void BaseWin::Report(const char* szEvent) const {
    nlohmann::ordered_json fields;
    fields["window"] = TypeName();
    engine::EventLog::Write(szEvent, fields);
}
