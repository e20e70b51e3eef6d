#include <cstdio>

#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "src/main/GameOptions.h"

int main(int argc, char** argv) {
    GameOptions options;
    std::string error;
    if (!options.Parse(argc, argv, error)) {
        std::fprintf(stderr, "ballpuzzle: %s\n%s", error.c_str(), GameOptions::Usage());
        return 2;
    }
    if (options.help) {
        std::fputs(GameOptions::Usage(), stdout);
        return 0;
    }
    engine::Clock::UseVirtual(options.headless);
    engine::Application app;
    app.Run(options.frames);
    return 0;
}
