#pragma once
#include <string>

namespace resmgr {

// Where the resource subsystem reports. Errors and log lines go through the game's trace log
// (CommTrace); while nobody has installed a sink there (before the server client starts, in
// tools and tests) they go to the engine log instead, so no failure is ever silent.
class ResLog {
public:
    static void Error(const std::string& szMsg);
    static void Log(const std::string& szMsg);
};

} // namespace resmgr
