/*
 * Creates, keeps and destroys a scene's windows. CreateUIWindow loads a template through
 * LoadWindow and hands the object to TakeWindow, which enters it in mWindowMap, the map that
 * lookups, hiding and destruction all work from. Create should run first, since windows reach the
 * application through _App.
 */
#include "src/ui/UIManager.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "src/level/AppObject.h"
#include "src/libCommon/CommTrace.h"
#include "src/resmgr/ResLoader.h"
#include "src/resmgr/ResManager.h"

namespace {
void ReportError(const std::string& msg) {
    engine::Log::Error(msg);
    libCommon::CommTrace::Error(msg);
}
} // namespace

void UIManager::Create(Callback onFinish, AppObject* gApp) {
    _App = engine::RefTo(gApp);
    if (gApp && !_Loader) SetMgr(gApp);
    engine::Ref<UIManager> self = engine::RefTo(this);
    onRegWindow([self, onFinish] {
        // An empty onFinish also skips the hiding pass.
        if (!self || !onFinish) return;
        self->HideAllWindow();
        onFinish();
    });
}

void UIManager::onRegWindow(Callback onFinish) {
    if (onFinish) onFinish();
}

engine::Ref<BaseWin> UIManager::GetWindow(const std::string& key) const {
    auto it = mWindowMap.find(key);
    return it == mWindowMap.end() ? engine::Ref<BaseWin>() : it->second;
}

void UIManager::HideAllWindow() {
    // Closing may run window code; walk a copy.
    auto windows = mWindowMap;
    // A time of 0 hides without a tween, yet shown windows still get onClose and OnHide; hidden
    // ones are left alone.
    for (auto& [key, win] : windows)
        if (win) win->Close(0, nullptr);
}

void UIManager::DestroyWindowByKey(const std::string& key) {
    engine::Ref<BaseWin> win = GetWindow(key);
    // The entry goes before the hooks run, so code in OnDestory no longer finds this window in the
    // map.
    mWindowMap.erase(key);
    if (!win) return;
    win->OnDestory();
    win->ReleaseWindow();
}

std::string UIManager::TemplateNameOf(const std::string& key) {
    std::string name = key;
    for (char& c : name)
        if (c == '.') c = '/';
    size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

void UIManager::LoadWindow(const std::string& szTemplate,
                           std::function<void(engine::Ref<engine::GameObject>)> onLoaded) {
    resmgr::ResLoader* loader = _Loader;
    if (!loader)
        if (resmgr::ResManager* mgr = resmgr::ResManager::Instance()) loader = mgr->Loader;
    if (!loader) {
        ReportError("no loader for the window " + szTemplate + " by CreateUIWindow");
        return;
    }
    loader->loadGameObj(
        szTemplate,
        [szTemplate, onLoaded](engine::Ref<engine::GameObject> go) {
            if (!go) ReportError("window template " + szTemplate + " is missing by CreateUIWindow");
            // Runs with an empty Ref too, so the receiver has to test it, as CreateUIWindow does.
            onLoaded(go);
        },
        transform());
}

void UIManager::TakeWindow(const std::string& key, engine::Ref<engine::GameObject> go,
                           engine::Ref<BaseWin> win, const Callback& onFinish) {
    go->transform().setLocalScale({1, 1, 1});
    // The template loaded but lacks the window's component: the object is discarded and onFinish
    // does not run.
    if (!win) {
        ReportError("window template " + TemplateNameOf(key) + " has no " + key + " by CreateUIWindow");
        engine::Destroy(go.Get());
        return;
    }
    if (GetWindow(key)) {
        // One window per class: the second copy goes, the caller still hears that it exists.
        ReportError("window " + key + " was created twice by CreateUIWindow");
        engine::Destroy(go.Get());
        if (onFinish) onFinish();
        return;
    }
    // The entry is made before Create, so OnCreate can already look its own window up.
    mWindowMap[key] = win;
    win->Create(this);
    // Deactivates directly instead of through Close, so a new window gets no onClose or OnHide for
    // an opening that never took place.
    go->SetActive(false);
    if (onFinish) onFinish();
}
