#include <cstdio>

#include "engine/core/Log.h"
#include "engine/io/Paths.h"
#include "engine/prefs/Prefs.h"
#include "engine/runtime/Runtime.h"
#include "src/main/GameOptions.h"

namespace {
engine::RenderSystem::Mode ModeOf(const GameOptions& o) {
    if (!o.headless) return engine::RenderSystem::Mode::Window;
    return o.noRender ? engine::RenderSystem::Mode::None : engine::RenderSystem::Mode::Headless;
}

bool ApplyFolders(const GameOptions& o) {
    bool ok = true;
    if (!o.dataDir.empty()) ok &= engine::Paths::SetDataFolder(o.dataDir);
    if (!o.contentDir.empty()) ok &= engine::Paths::SetPackagedFolder(o.contentDir);
    engine::Prefs::SetFolder(engine::Paths::DataFolder());
    return ok;
}
} // namespace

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
    if (!ApplyFolders(options)) return 2;

    engine::RuntimeOptions ro;
    ro.mode = ModeOf(options);
    ro.inputScript = options.inputFile;
    engine::Runtime runtime(ro);
    if (!runtime.ok()) return 2;
    runtime.app().Run(options.frames);
    engine::Prefs::Save();
    return 0;
}
