/*
 * Fills the registries through which assets find their types by name, engine types first and then
 * the game's. It keeps no state and reports no failure. It has to run before StartLauncher::Begin,
 * which asks the component registry for the home scene's controller.
 */
#include "src/main/GameComponents.h"

#include "engine/runtime/Runtime.h"
#include "engine/serialize/ComponentRegistry.h"
#include "engine/serialize/DataAsset.h"
#include "src/app/GameApp.h"
#include "src/app/GameHome.h"
#include "src/app/GameLoader.h"
#include "src/app/GameMain.h"
#include "src/app/GameServices.h"
#include "src/app/Loading.h"
#include "src/app/PageBackground.h"
#include "src/level/RegisterLevelComponents.h"
#include "src/objects/RegisterObjectComponents.h"
#include "src/resmgr/ConfigTables.h"
#include "src/resmgr/UserCfgDataGetter.h"
#include "src/resmgr/VersionCtrlMessage.h"
#include "src/ui/AtmCard.h"
#include "src/ui/Attainment.h"
#include "src/ui/MyScrollPage.h"
#include "src/ui/RegisterWindowComponents.h"

void RegisterGameComponents() {
    engine::Runtime::RegisterEngineComponents();
    RegisterLevelComponents();
    RegisterObjectComponents();
    engine::ComponentRegistry::Register<Loading>();
    engine::ComponentRegistry::Register<GameApp>();
    engine::ComponentRegistry::Register<PageBackground>();
    RegisterWindowComponents();
    engine::ComponentRegistry::Register<GameLoader>();
    // StartLauncher looks this one up: without it the home scene counts as absent and the start-up
    // hands over to the play scene.
    engine::ComponentRegistry::Register<GameMain>();
    GameServices::Install();
    engine::ComponentRegistry::Register<GameHome>();
    engine::ComponentRegistry::Register<MyScrollPage>();
    engine::ComponentRegistry::Register<AtmCard>();
    engine::ComponentRegistry::Register<Attainment>();
    resmgr::RegisterConfigTables();
    // These are data, not components, so they go into a registry of their own.
    engine::DataAsset::Register<VersionCtrlMessage>();
    engine::DataAsset::Register<UserCfgDataGetter>();
}
