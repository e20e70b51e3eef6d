#pragma once
#include <functional>
#include <map>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "src/level/BaseMgr.h"
#include "src/ui/BaseWin.h"

// The windows of one scene, one per class, keyed by the class's type name (T::kTypeName). Each
// is made from the object template named after its class, under the manager's own object.
class UIManager : public BaseMgr {
public:
    BP_TYPE_NAME("UIManager")

    using Callback = std::function<void()>;

    // Takes gApp as the application, creates the windows (onRegWindow), hides them all, onFinish.
    void Create(Callback onFinish, AppObject* gApp);
    // Creates the scene's windows, then onFinish; the base creates none.
    virtual void onRegWindow(Callback onFinish);

    // Starts creating the window T from its template; onFinish once it exists (hidden). A
    // missing template is logged and onFinish never runs. A class already created is logged and
    // its window kept. Answers true at once.
    template <class T> bool CreateUIWindow(Callback onFinish) {
        engine::Ref<UIManager> self = engine::RefTo(this);
        LoadWindow(TemplateNameOf(T::kTypeName), [self, onFinish](engine::Ref<engine::GameObject> go) {
            if (!self || !go) return;
            self->TakeWindow(T::kTypeName, go, go->GetComponent<T>(), onFinish);
        });
        return true;
    }
    template <class T> engine::Ref<T> GetUIWindow() const { return GetWindow(T::kTypeName).template As<T>(); }
    // The window under this key, or empty.
    engine::Ref<BaseWin> GetWindow(const std::string& key) const;
    // Closes every window at once.
    void HideAllWindow();
    template <class T> void DestroyWindow() { DestroyWindowByKey(T::kTypeName); }
    void DestroyWindowByKey(const std::string& key);

    // "a.b.UIX" → "UIX": the key with "." as "/", then the part after the last "/".
    static std::string TemplateNameOf(const std::string& key);

    std::map<std::string, engine::Ref<BaseWin>> mWindowMap;

protected:
    // Instantiates the template under this object through the application's loader (empty Ref
    // when it is missing, logged).
    virtual void LoadWindow(const std::string& szTemplate,
                            std::function<void(engine::Ref<engine::GameObject>)> onLoaded);

private:
    void TakeWindow(const std::string& key, engine::Ref<engine::GameObject> go, engine::Ref<BaseWin> win,
                    const Callback& onFinish);
};
