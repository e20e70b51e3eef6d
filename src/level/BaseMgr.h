#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace resmgr {
class ResLoader;
class ShowRes;
} // namespace resmgr
class AppObject;

// Base of every manager an application registers. SetMgr hands it the application and the
// application's loader and picture service.
class BaseMgr : public engine::Behaviour {
public:
    const char* TypeName() const override { return "BaseMgr"; }

    void SetMgr(AppObject* app);

    engine::Ref<AppObject> _App;
    // Owned by the resource manager for the whole process; null until the application has one.
    resmgr::ResLoader* _Loader = nullptr;
    resmgr::ShowRes* _resShow = nullptr;
};
