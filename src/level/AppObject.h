#pragma once
#include <string>

#include "engine/core/Behaviour.h"

namespace resmgr {
class ResLoader;
class ShowRes;
} // namespace resmgr

// The scene's application object as the chapter, its pieces and the windows see it. The app
// layer implements it (BaseApp) and hands it to its managers through BaseMgr::SetMgr, so nothing
// below the app needs to know the app.
class AppObject : public engine::Behaviour {
public:
    const char* TypeName() const override { return "AppObject"; }

    // Owned by the resource manager; null until the application takes it over.
    resmgr::ResLoader* Loader = nullptr;
    resmgr::ShowRes* resShow = nullptr;

    // Opens the window of this class name (the window registry's key) with a fade of `fTime`
    // seconds; false when it cannot. The chapter asks for "UISucess", a lost ball for "UIFail".
    virtual bool OpenUI(const std::string& szWinName, float fTime) = 0;
};
