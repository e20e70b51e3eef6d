/*
 * Supplies the parts of manager registration that need no template: loading an object, making an
 * empty one in its place and reporting failure.
 */
#include "src/app/BaseApp.h"

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "src/libCommon/CommTrace.h"
#include "src/resmgr/ResLoader.h"

bool BaseApp::OpenUI(const std::string& szWinName, float /*fTime*/) {
    std::string msg = "no window manager by OpenUI:" + szWinName;
    engine::Log::Error(msg);
    libCommon::CommTrace::Error(msg);
    return false;
}

void BaseApp::LoadObj(const std::string& path, engine::Transform* tsParent,
                      std::function<void(engine::Ref<engine::GameObject>)> onLoaded) {
    // Without a loader the manager is made on an empty object.
    if (!Loader) {
        // Called before LoadObj returns, and without a check, so onLoaded must not be empty.
        onLoaded({});
        return;
    }
    Loader->loadGameObj(path, std::move(onLoaded), tsParent);
}

engine::Ref<engine::GameObject> BaseApp::MakeEmpty(const std::string& name, engine::Transform* parent) {
    // RegObj's parent may have gone while the load ran; the empty Ref then ends in ReportNoCom.
    if (!parent) return {};
    auto go = engine::GameObject::Create(name, parent);
    go->transform().setLocalPosition({0, 0, 0});
    go->transform().setLocalScale({1, 1, 1});
    return go;
}

void BaseApp::ReportNoCom(const std::string& path) {
    std::string msg = "com is null RegObj:" + path;
    engine::Log::Error(msg);
    libCommon::CommTrace::Error(msg);
}
