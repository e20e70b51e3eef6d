#pragma once
// gamesvr's command line: options into ServerOptions, with every number range-checked.
#include <string>
#include <vector>

#include "server/lib/GameServer.h"

namespace gamesvr {

class CommandLine {
public:
    enum class Result { Run, Help, Error };
    static Result Parse(const std::vector<std::string>& args, ServerOptions& options, std::string& error);
    static std::string Help();
};

} // namespace gamesvr
