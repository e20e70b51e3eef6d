/*
 * Sends each message to the engine's log first and then to CommTrace, keeping its severity in
 * both.
 */
#include "src/level/LevelLog.h"

#include "engine/core/Log.h"
#include "src/libCommon/CommTrace.h"

void LevelLog::Error(const std::string& msg) {
    engine::Log::Error(msg);
    libCommon::CommTrace::Error(msg);
}

void LevelLog::Info(const std::string& msg) {
    engine::Log::Info(msg);
    libCommon::CommTrace::Info(msg);
}
