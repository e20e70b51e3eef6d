/*
 * Numbers objects as they are constructed, starting at 1.
 */
#include "engine/core/Object.h"

namespace engine {
namespace {
uint64_t g_nextInstanceId = 1;
}

Object::Object() : instanceId_(g_nextInstanceId++) {}
Object::~Object() = default;

} // namespace engine
