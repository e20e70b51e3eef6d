#pragma once
#include <string>

// Errors of the level model go to the engine log and to the game's trace log, whose sinks the
// server client installs.
class LevelLog {
public:
    static void Error(const std::string& msg);
    static void Info(const std::string& msg);
};
