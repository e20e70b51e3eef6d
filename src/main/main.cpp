/*
 * Turns the command line into one run of the game and its exit status. Folders, the event log,
 * component registration and the scene source are set up before the runtime is built, then at most
 * one launcher mode is begun and the frame loop runs. Launchers live in the same block as the
 * runtime, so they and the runtime are gone before the preferences are saved and the event log is
 * closed. Bad options, folders or event file give 2, and a window that cannot open gives 1.
 */
#include <cstdio>
#include <memory>

#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/io/Paths.h"
#include "engine/prefs/Prefs.h"
#include "engine/runtime/Runtime.h"
#include "engine/serialize/SceneFile.h"
#include "engine/web/WebRequest.h"
#include "src/ads/ADManager.h"
#include "src/main/EditLauncher.h"
#include "src/main/GameComponents.h"
#include "src/main/GameOptions.h"
#include "src/main/PlayLauncher.h"
#include "src/main/StartLauncher.h"

namespace {
// The noRender option counts only together with headless; without headless the result is Window
// whatever noRender says.
engine::RenderSystem::Mode ModeOf(const GameOptions& o) {
    if (!o.headless) return engine::RenderSystem::Mode::Window;
    return o.noRender ? engine::RenderSystem::Mode::None : engine::RenderSystem::Mode::Headless;
}

bool ApplyFolders(const GameOptions& o) {
    bool ok = true;
    // The non-short-circuit &= keeps the result of both calls, so a failing data folder does not
    // stop the content folder from being applied.
    if (!o.dataDir.empty()) ok &= engine::Paths::SetDataFolder(o.dataDir);
    if (!o.contentDir.empty()) ok &= engine::Paths::SetPackagedFolder(o.contentDir);
    // Must follow SetDataFolder, because the preferences take whatever data folder is in force at
    // this moment.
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
    if (!options.eventsFile.empty() && !engine::EventLog::Open(options.eventsFile)) return 2;

    // Development play is the desktop editor of the adverts: the local provider answers there.
    ADManager::SetEditorMode(options.PlayMode() || options.EditMode() || !options.localDir.empty());
    RegisterGameComponents();
    engine::SceneFile::Install(engine::Paths::ResourcesFolder() + "/scenes");

    engine::RuntimeOptions ro;
    ro.mode = ModeOf(options);
    ro.inputScript = options.inputFile;
    int code = 0;
    {
        engine::Runtime runtime(ro);
        // Tested ahead of ok() so that a missing display gets its own message and status 1 instead
        // of the general 2.
        if (runtime.windowFailed()) {
            std::fputs("ballpuzzle: no window could be opened (is there a display?); "
                       "use --headless to run without one\n",
                       stderr);
            return 1;
        }
        if (!runtime.ok()) return 2;
        // Declared after the runtime, hence destroyed before it; start is also released before
        // this function's hold on play, which it was given.
        std::shared_ptr<PlayLauncher> play;
        std::unique_ptr<StartLauncher> start;
        std::shared_ptr<EditLauncher> edit;
        // Edit mode is tested first, so it wins if play mode is also set.
        if (options.EditMode()) {
            EditLauncher::Settings s;
            s.chapter = options.editChapter;
            s.file = options.editFile;
            s.localDir = options.localDir;
            s.solutionFile = options.solutionFile;
            edit = std::make_shared<EditLauncher>(s);
            runtime.app().AddSystem(edit);
            // A launcher joins the app before Begin runs; when Begin returns false no frame is run
            // and the launcher's own code ends the program.
            if (!edit->Begin()) return edit->exitCode();
        } else if (options.PlayMode()) {
            PlayLauncher::Settings s;
            s.chapter = options.playChapter;
            s.chapterFile = options.chapterFile;
            s.localDir = options.localDir;
            play = std::make_shared<PlayLauncher>(s);
            runtime.app().AddSystem(play);
            if (!play->Begin()) return play->exitCode();
        } else if (!options.emptyScene) {
            // The play launcher reports scene loads and takes over if there is no home scene.
            PlayLauncher::Settings s;
            s.localDir = options.localDir;
            play = std::make_shared<PlayLauncher>(s);
            runtime.app().AddSystem(play);
            start = std::make_unique<StartLauncher>(
                StartLauncher::Settings{options.serverUrl, options.accountUrl}, play);
            if (!start->Begin()) return start->exitCode();
        }
        runtime.app().Run(options.frames);
        // Set for play mode and for the normal start alike; an editor run or an empty scene that
        // gets here keeps code 0.
        if (play) {
            play->Finish();
            code = play->exitCode();
        }
        // After the last frame: requests still in flight are dropped and curl's kept-alive
        // connections closed, so the server's stop need not wait for them to time out.
        if (start) {
            engine::WebRequest::Shutdown();
            start->Finish();
        }
    }
    engine::Prefs::Save();
    engine::EventLog::Close();
    return code;
}
