/*
 * Hands the level model's component types to the engine's component registry, and the chapter
 * record to the data-asset registry, in one call.
 */
#include "src/level/RegisterLevelComponents.h"

#include "engine/serialize/ComponentRegistry.h"
#include "engine/serialize/DataAsset.h"
#include "src/level/Chapter.h"
#include "src/level/DownPanel.h"
#include "src/level/EditingAnima.h"
#include "src/level/EditingObj.h"
#include "src/level/MoveCamera.h"
#include "src/level/MoveObject.h"
#include "src/level/TouchObject.h"
#include "src/level_records/ChapterCfg.h"

void RegisterLevelComponents() {
    using engine::ComponentRegistry;
    ComponentRegistry::Register<Chapter>();
    ComponentRegistry::Register<DownPanel>();
    ComponentRegistry::Register<TouchObject>();
    ComponentRegistry::Register<MoveObject>();
    ComponentRegistry::Register<MoveCamera>();
    ComponentRegistry::Register<EditingObj>();
    ComponentRegistry::Register<EditingAnima>();
    // ChapterCfg derives from DataAsset, not Behaviour, so it goes to a different registry from
    // the types above.
    engine::DataAsset::Register<ChapterCfg>();
}
