/*
 * Picks the destination anew on each call by testing whether the trace log has a handler,
 * separately for errors and plain lines.
 */
#include "src/resmgr/ResLog.h"

#include "engine/core/Log.h"
#include "src/libCommon/CommTrace.h"

namespace resmgr {

void ResLog::Error(const std::string& szMsg) {
    if (libCommon::CommTrace::OnError)
        libCommon::CommTrace::Error(szMsg);
    else
        engine::Log::Error(szMsg);
}

void ResLog::Log(const std::string& szMsg) {
    if (libCommon::CommTrace::OnLog)
        libCommon::CommTrace::Log(szMsg);
    else
        engine::Log::Info(szMsg);
}

} // namespace resmgr
