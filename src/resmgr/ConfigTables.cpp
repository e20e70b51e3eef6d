/*
 * Registers each table class of the header with the data asset reader; a table added there needs
 * its line here too, or this call will not cover it.
 */
#include "src/resmgr/ConfigTables.h"

namespace resmgr {

void RegisterConfigTables() {
    engine::DataAsset::Register<GameCfgSet>();
    engine::DataAsset::Register<AdConfigSet>();
    engine::DataAsset::Register<AdTypeConfigSet>();
    engine::DataAsset::Register<AttainmentCfgSet>();
    engine::DataAsset::Register<BadgeCfgSet>();
    engine::DataAsset::Register<PageNameCfgSet>();
    engine::DataAsset::Register<StrengthConfigSet>();
    engine::DataAsset::Register<TcolorsCfgSet>();
    engine::DataAsset::Register<colliderCfgSet>();
}

} // namespace resmgr
