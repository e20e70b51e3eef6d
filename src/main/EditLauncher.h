#pragma once
#include <memory>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/System.h"

class ChapterCfg;
class LevelEditor;
namespace resmgr {
class ResLoader;
}

// The level editor's start: the resource manager on loose files (the pieces' templates and
// pictures), then the editing scene made in the active scene: the main camera, the board with
// the chapter's pieces in editing mode (an EditorBoard with its EditingObj) and the LevelEditor
// with its screen. The chapter comes from the file; a file that does not exist yet starts an
// empty chapter (its id taken from a name chNNNN.asset, else 1) that Ctrl+S creates.
//
// Reported to the event log: {"event":"editor ready","chapter":id,"pieces":n} once the board
// is built, and the editor's status lines. A start that cannot go on (no content, a file that
// is not a chapter) is logged, reported as {"event":"error",…} and ends with exitCode() 2.
class EditLauncher : public engine::System {
public:
    struct Settings {
        int chapter = 0;          // chapter N of localDir/resfile/chapter, when no file is given
        std::string file;         // the chapter file to edit
        std::string localDir;     // the folder that holds resfile/ ("" = ./content)
        std::string solutionFile; // "" = beside the chapter file
    };

    explicit EditLauncher(Settings settings);
    ~EditLauncher() override;

    // Checks the settings, reads the chapter and starts the resource manager; false (logged,
    // exitCode() 2) when they cannot be used.
    bool Begin();
    int exitCode() const { return _exitCode; }
    // The chapter file being edited.
    const std::string& path() const { return _path; }

private:
    void OnLoader(resmgr::ResLoader* loader);
    void MakeScene();
    bool Fail(const std::string& message);

    Settings _settings;
    std::string _path;
    std::shared_ptr<ChapterCfg> _cfg;
    engine::Ref<LevelEditor> _editor;
    int _exitCode = 0;
};
