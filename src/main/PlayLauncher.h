#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/System.h"

class ChapterCfg;
class GameData;
namespace resmgr {
class ResLoader;
}

// Development play of one chapter: starts the resource manager on the packaged content (the
// package itself stands in for the resource server, so nothing is downloaded) or, in local mode,
// on loose files; reads every chapter record of the content and the one to play through the loader
// (or from a file, which then stands for the content's chapter of its id); hands them to the game
// data with the played chapter as the furthest open one and selected; loads the play scene
// "GameScene" and puts the play scene's application object (GameApp) on its "GameApp" when the
// scene lacks it. Next plays the content's following chapter; home shows a home scene built from
// what this run knows, without a server session (nothing of the play is kept).
//
// Every scene load is reported to the event log as {"event":"scene loaded","scene":name}. A start
// that cannot go on (no content, no such chapter, a scene without "GameApp") is logged, reported
// as {"event":"error","message":…} and ends the run with exitCode() 1.
class PlayLauncher : public engine::System {
public:
    struct Settings {
        int chapter = 0;         // the packaged chapter to play, when no file is given
        std::string chapterFile; // a chapter asset file to play instead
        std::string localDir;    // local mode: the folder that holds resfile/; "" for the package
    };

    static constexpr const char* kSceneName = "GameScene";

    explicit PlayLauncher(Settings settings);
    ~PlayLauncher() override;

    // Checks the content and the chapter file and starts the resource manager; false (logged,
    // exitCode() 2) when the settings cannot be used. Call once, with the Application running.
    bool Begin();
    int exitCode() const { return _exitCode; }
    // The start-up has already made the resource manager's loader: play chapter `chapter` with it.
    void PlayFrom(resmgr::ResLoader* loader, int chapter);
    // The run is over: reports {"event":"stopped",…} with how the play stands (see
    // GameApp::ReportState); nothing when the play scene never started.
    void Finish();

    void OnSceneLoaded(engine::Scene& scene) override;

private:
    void OnLoader(resmgr::ResLoader* loader);
    void LoadChapterRecord(resmgr::ResLoader* loader);
    void LoadPlayedRecord(resmgr::ResLoader* loader);
    void OnChapter(std::shared_ptr<ChapterCfg> cfg);
    void PutPlayed(GameData& gd, const std::shared_ptr<ChapterCfg>& cfg);
    void Fail(const std::string& message);

    Settings _settings;
    std::shared_ptr<ChapterCfg> _fileCfg;
    std::vector<std::shared_ptr<ChapterCfg>> _allCfgs; // the content's chapters, until one is played
    int _exitCode = 0;
    bool _started = false;
};
