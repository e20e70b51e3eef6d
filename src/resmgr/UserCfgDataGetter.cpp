/*
 * Loads the built-in configuration asset on first request and keeps it; a failure is logged,
 * yields null and is tried again at the next call.
 */
#include "src/resmgr/UserCfgDataGetter.h"

#include "engine/core/Log.h"
#include "src/resmgr/BuiltinAsset.h"

std::shared_ptr<UserCfgDataGetter> UserCfgDataGetter::Getter;

const UserCfgData* UserCfgDataGetter::GetCfgData() {
    if (!Getter) Getter = resmgr::LoadBuiltinAsset<UserCfgDataGetter>("GameCfgData");
    if (Getter) return &Getter->data;
    engine::Log::Error("加载版本数据失败：请查看Resources目录下是否存在GameCfgData.asset文件。如果没有，点击\"File -> "
                       "刷新Build号\"创建");
    return nullptr;
}
