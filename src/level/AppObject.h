#pragma once
#include <map>
#include <string>
#include <utility>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "src/level/BaseMgr.h"

namespace resmgr {
class ResLoader;
class ShowRes;
} // namespace resmgr

// The scene's application object as the chapter, its pieces and the windows see it: its registry
// of managers, the loader and picture service it hands them, and the windows it opens. The app
// layer implements it (BaseApp) and hands it to its managers through BaseMgr::SetMgr, so nothing
// below the app needs to know the app.
//
// Managers are components on scene objects that the scene owns; the registry holds Refs and is
// never emptied, so an entry whose object was destroyed reads as none.
class AppObject : public engine::Behaviour {
public:
    const char* TypeName() const override { return "AppObject"; }

    // Owned by the resource manager; null until the application takes it over.
    resmgr::ResLoader* Loader = nullptr;
    resmgr::ShowRes* resShow = nullptr;

    // Puts `mgr` under `szName`, replacing an entry of that name.
    void AddMgr(const std::string& szName, engine::Ref<BaseMgr> mgr) { _mapMgr[szName] = std::move(mgr); }

    // The registered manager of class T (or a subclass); empty when none is registered under
    // T's type name or the entry is of another class.
    template <class T> engine::Ref<T> Get() const {
        auto it = _mapMgr.find(T::kTypeName);
        if (it == _mapMgr.end()) return {};
        return it->second.template As<T>();
    }

    // Opens the window of this class name (the window registry's key) with a fade of `fTime`
    // seconds; false when it cannot. The chapter asks for "UISucess", a lost ball for "UIFail".
    virtual bool OpenUI(const std::string& szWinName, float fTime) = 0;

protected:
    std::map<std::string, engine::Ref<BaseMgr>> _mapMgr;
};
