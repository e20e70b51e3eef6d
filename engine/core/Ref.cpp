/*
 * Logs the type name of a dead Ref, then aborts, so callers never continue.
 */
#include "engine/core/Ref.h"

#include "engine/core/Log.h"

namespace engine {

void DeadRefAccess(const char* typeName) {
    Log::Error(std::string("use of a destroyed object through Ref<") + typeName + ">");
    std::abort();
}

} // namespace engine
