#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace engine {
class CanvasGroup;

class Image;
class Button;
class Text;
} // namespace engine
namespace resmgr {
class ResLoader;
class ShowRes;
} // namespace resmgr
class AppObject;
class UIManager;

// Base of every window: a component on the root of a window's UI subtree, created hidden by a
// window manager and opened and closed with a fade of the subtree's group transparency (from and
// to 0.1, on the tween pump). A window runs one fade at a time: a new Open or Close stops the
// fade under way, whose completion then never runs.
class BaseWin : public engine::Behaviour {
public:
    BP_TYPE_NAME("BaseWin")

    using Callback = std::function<void()>;

    // Transparency a faded-out window ends at and a fade-in starts from.
    static constexpr float kFadeFloor = 0.1f;

    // Remembers the manager, then OnCreate().
    void Create(UIManager* gameUI);
    // The window's own object is active (also while it fades in or out).
    bool IsShow() const;
    // Fades in over fTime seconds (at once for |fTime| ≤ 0.00001); cbFinish (may be empty) when
    // visible. On a shown window only cbFinish runs, at once.
    void Open(float fTime, Callback cbFinish);
    // Fades out over fTime seconds and deactivates; cbFinish when hidden. On a hidden window only
    // cbFinish runs, at once.
    void Close(float fTime, Callback cbFinish);

    virtual void OnCreate() {}
    virtual void OnDestory() {}
    virtual void OnHide() {}
    virtual void OnShow() {}
    virtual void onClose() {}
    virtual void onOpen() {}
    virtual void ReleaseWindow();

    // The group transparency of the window (1 without a group).
    float Alpha() const;

    engine::Ref<UIManager> _gameUI;
    // The manager's application; null before Create.
    AppObject* _app() const;
    // The application's loader and picture service, or the resource manager's before Create.
    resmgr::ResLoader* resLoader() const;
    resmgr::ShowRes* showRes() const;

protected:
    // The descendant named `name` (a direct path first, then the first match depth-first).
    engine::GameObject* FindChild(const std::string& name) const;
    template <class T> engine::Ref<T> ChildCom(const std::string& name) const;
    // Adds a click listener to the button on child `name`; false (logged) when there is none.
    bool Bind(const std::string& name, Callback onClick);
    void SetText(const std::string& child, const std::string& text);
    // Shows each picture (image name, child name) on that child's image, one after another.
    void LoadImages(const std::vector<std::pair<std::string, std::string>>& lstImg);
    // A Ref to this window, for callbacks that may outlive it.
    template <class T> engine::Ref<T> Self() { return engine::RefTo(static_cast<T*>(this)); }

    // {"event":szEvent,"window":type name} to the event log.
    void Report(const char* szEvent) const;

private:
    engine::CanvasGroup& Group();
    // Tweens the transparency to `target`; `onDone` when reached unless another fade started.
    void Fade(float target, float fTime, Callback onDone);

    uint64_t _nFadeGen = 0;
};

template <class T> engine::Ref<T> BaseWin::ChildCom(const std::string& name) const {
    engine::GameObject* go = FindChild(name);
    return go ? go->GetComponent<T>() : engine::Ref<T>();
}
