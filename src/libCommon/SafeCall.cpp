#include "src/libCommon/SafeCall.h"

#include "engine/core/Log.h"
#include "src/libCommon/CommTrace.h"

namespace libCommon {

void SafeCall::Report(const char* where, const char* what) noexcept {
    try {
        std::string msg = std::string("callback failed: ") + what + " by " + where;
        engine::Log::Error(msg);
        CommTrace::Error(msg);
    } catch (...) {
        // Out of memory while reporting: nothing sensible is left to do.
    }
}

} // namespace libCommon
