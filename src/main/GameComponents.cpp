#include "src/main/GameComponents.h"

#include "engine/runtime/Runtime.h"
#include "engine/serialize/ComponentRegistry.h"
#include "engine/serialize/DataAsset.h"
#include "src/app/GameApp.h"
#include "src/app/Loading.h"
#include "src/level/RegisterLevelComponents.h"
#include "src/objects/RegisterObjectComponents.h"
#include "src/resmgr/ConfigTables.h"
#include "src/resmgr/UserCfgDataGetter.h"
#include "src/resmgr/VersionCtrlMessage.h"
#include "src/ui/RegisterWindowComponents.h"

void RegisterGameComponents() {
    engine::Runtime::RegisterEngineComponents();
    RegisterLevelComponents();
    RegisterObjectComponents();
    engine::ComponentRegistry::Register<Loading>();
    engine::ComponentRegistry::Register<GameApp>();
    RegisterWindowComponents();
    resmgr::RegisterConfigTables();
    engine::DataAsset::Register<VersionCtrlMessage>();
    engine::DataAsset::Register<UserCfgDataGetter>();
}
