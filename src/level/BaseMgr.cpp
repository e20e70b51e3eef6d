/*
 * Caches the application's services; a Loader set later needs another SetMgr.
 */
#include "src/level/BaseMgr.h"

#include "src/level/AppObject.h"

void BaseMgr::SetMgr(AppObject* app) {
    _App = engine::RefTo(app);
    _Loader = app ? app->Loader : nullptr;
    _resShow = app ? app->resShow : nullptr;
}
