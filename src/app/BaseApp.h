#pragma once
#include <functional>
#include <map>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/RectTransform.h"
#include "src/level/AppObject.h"

class UIManager;

// Base of a scene's application object: on top of what the layers below see of it (AppObject:
// the manager registry, loader, picture service and window hook), registration of managers found
// below the application's object or made from object templates, and the scene's window manager.
class BaseApp : public AppObject {
public:
    const char* TypeName() const override { return "BaseApp"; }

    // Finds (at `path` below this object, default T's type name) or makes the manager T, registers
    // it under T's type name and hands it to onFinish (which may be empty). A manager found below
    // this object is registered before RegObj returns; one made from a template when the loader
    // answers. When no template comes back, an empty object named `path` is made under tsParent
    // (default: this object). A manager that cannot be had logs "com is null RegObj:" + path and
    // onFinish is not called.
    template <class T>
    void RegObj(std::function<void(engine::Ref<T>)> onFinish, std::string path = "",
                engine::Transform* tsParent = nullptr) {
        if (path.empty()) path = T::kTypeName;
        if (engine::GameObject* found = gameObject()->Find(path)) {
            FinishReg<T>(TakeOrAdd<T>(found), path, onFinish);
            return;
        }
        if (!tsParent) tsParent = &gameObject()->transform();
        engine::Ref<BaseApp> self = engine::RefTo(this);
        engine::Ref<engine::Transform> parent = engine::RefTo(tsParent);
        LoadObj(path, tsParent, [self, parent, path, onFinish](engine::Ref<engine::GameObject> go) {
            if (!self) return;
            if (!go) go = MakeEmpty(path, parent.Get());
            self->FinishReg<T>(go ? TakeOrAdd<T>(go.Get()) : engine::Ref<T>(), path, onFinish);
        });
    }

    // The window manager (a UIManager, or the subclass M); empty until CreateUI has finished.
    template <class M = UIManager> engine::Ref<M> uiMgr() const { return _uiMgr.template As<M>(); }
    void setUiMgr(engine::Ref<BaseMgr> mgr) { _uiMgr = std::move(mgr); }

    // Makes the window manager T (a UIManager subclass) a full-size child of tsParentUI (or of
    // the object at the root path `path`), takes it as uiMgr and hands it to onFinish. A path
    // that names no object hands over none.
    template <class T>
    void CreateUI(std::function<void(engine::Ref<T>)> onFinish, engine::Transform* tsParentUI,
                  const std::string& path) {
        if (!tsParentUI) {
            engine::GameObject* found = engine::GameObject::FindByPath(path);
            if (!found) {
                if (onFinish) onFinish({});
                return;
            }
            tsParentUI = &found->transform();
        }
        engine::Ref<BaseApp> self = engine::RefTo(this);
        RegObj<T>(
            [self, onFinish](engine::Ref<T> mgr) {
                if (!self) return;
                if (auto* rect = dynamic_cast<engine::RectTransform*>(&mgr->gameObject()->transform())) {
                    rect->setAnchors({0, 0}, {1, 1});
                    rect->setSizeDelta({0, 0});
                }
                self->_uiMgr = mgr;
                if (onFinish) onFinish(mgr);
            },
            "", tsParentUI);
    }

    // The window of class T from the window manager; empty while there is none.
    template <class T, class M = UIManager> engine::Ref<T> GetUI() const {
        engine::Ref<M> mgr = uiMgr<M>();
        return mgr ? mgr->template GetUIWindow<T>() : engine::Ref<T>();
    }

    // The base has no window manager: it logs and answers false. The play scene's application
    // object opens its windows here.
    bool OpenUI(const std::string& szWinName, float fTime) override;

protected:
    // Instantiates the object template `path` under tsParent through the loader and hands the
    // instance over (an empty Ref when there is no loader or no such template).
    virtual void LoadObj(const std::string& path, engine::Transform* tsParent,
                         std::function<void(engine::Ref<engine::GameObject>)> onLoaded);

    engine::Ref<BaseMgr> _uiMgr;

private:
    template <class T> static engine::Ref<T> TakeOrAdd(engine::GameObject* go) {
        if (auto com = go->GetComponent<T>()) return com;
        return go->AddComponent<T>();
    }
    static engine::Ref<engine::GameObject> MakeEmpty(const std::string& name, engine::Transform* parent);
    static void ReportNoCom(const std::string& path);

    template <class T>
    void FinishReg(engine::Ref<T> com, const std::string& path,
                   const std::function<void(engine::Ref<T>)>& onFinish) {
        if (!com) {
            ReportNoCom(path);
            return;
        }
        com->SetMgr(this);
        AddMgr(T::kTypeName, com);
        if (onFinish) onFinish(com);
    }
};
