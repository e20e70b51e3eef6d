/*
 * Loads the built-in version asset once and shares it; while loading fails, each call logs an
 * error, returns null and leaves the next to retry.
 */
#include "src/resmgr/VersionCtrlMessage.h"

#include "engine/core/Log.h"
#include "src/resmgr/BuiltinAsset.h"

std::shared_ptr<VersionCtrlMessage> VersionCtrlMessage::message;

const VersionData* VersionCtrlMessage::GetVersionMessage() {
    if (!message) message = resmgr::LoadBuiltinAsset<VersionCtrlMessage>("verAsset");
    if (message) return &message->version;
    engine::Log::Error("加载版本数据失败：请查看Resources目录下是否存在verAsset.asset文件。如果没有，点击\"File -> "
                       "刷新Build号\"创建");
    return nullptr;
}
