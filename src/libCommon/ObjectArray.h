#pragma once
#include <any>
#include <vector>

namespace libCommon {

// An array of untyped values: the arguments of delayed callbacks and of formatted messages.
using ObjectArray = std::vector<std::any>;

} // namespace libCommon
