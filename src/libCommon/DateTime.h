#pragma once
#include <chrono>

namespace libCommon {

// A wall-clock date-time in the local time zone, millisecond resolution. Its epoch is
// 1970-01-01 00:00 local time; CompositeFormat knows how to print it.
using DateTime = std::chrono::local_time<std::chrono::milliseconds>;

} // namespace libCommon
