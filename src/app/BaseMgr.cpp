/*
 * Ties a manager to its application, taking over its loaders or null.
 */
#include "src/app/BaseMgr.h"

#include "src/app/BaseApp.h"

void BaseMgr::SetMgr(BaseApp* app) {
    _App = engine::RefTo(app);
    _Loader = app ? app->Loader : nullptr;
    _resShow = app ? app->resShow : nullptr;
}
