/*
 * Holds the process-wide state an editor test needs and puts it back afterwards: log sink, data
 * folders, content path, delayed events and tweens. The constructor sets the paths before the
 * runtime and the resource manager start, and registers the components before it makes the board.
 * Loading and building report through callbacks, so the helpers run frames until a flag turns true
 * or a frame limit is reached. Free functions beside the fixture read a chapter from disk and
 * compare two chapters, which also serves tests that run without the fixture.
 */
#pragma once
// The editor over the real pieces: the engine without drawing, the resource manager in local mode
// over the checkout's content/, a main camera and an EditorBoard.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/io/FileIO.h"
#include "engine/io/Paths.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/runtime/Runtime.h"
#include "engine/serialize/DataAsset.h"
#include "src/editor/EditorBoard.h"
#include "src/level/RegisterLevelComponents.h"
#include "src/libCommon/DelayEvent.h"
#include "src/libCommon/MyTween.h"
#include "src/objects/RegisterObjectComponents.h"
#include "src/progress/GameData.h"
#include "src/resmgr/ResLoader.h"
#include "src/resmgr/ConfigTables.h"
#include "src/resmgr/ResConfig.h"
#include "src/resmgr/ResManager.h"

namespace editortest {
namespace fs = std::filesystem;

inline fs::path SourceDir() { return fs::path(BP_SOURCE_DIR); }
inline fs::path ChapterDir() { return SourceDir() / "content" / "resfile" / "chapter"; }

// Registers the type on each call, so tests without the fixture can use it too. The result is null
// when the file can't be read, so callers assert on it before use.
inline std::shared_ptr<ChapterCfg> ReadChapter(const fs::path& file) {
    engine::DataAsset::Register<ChapterCfg>();
    auto text = engine::FileIO::ReadAllText(file.string());
    return text ? engine::DataAsset::ParseAs<ChapterCfg>(*text, file.string()) : nullptr;
}

// Field by field, so a failure names the field.
inline void ExpectSameRecords(const ChapterCfg& want, const ChapterCfg& got, const std::string& what) {
    EXPECT_EQ(got.id, want.id) << what;
    EXPECT_EQ(got.fWidthAdd, want.fWidthAdd) << what;
    EXPECT_EQ(got.fHeightAdd, want.fHeightAdd) << what;
    EXPECT_EQ(got.fCoinsCD, want.fCoinsCD) << what;
    EXPECT_EQ(got.fBaseScore, want.fBaseScore) << what;
    EXPECT_EQ(got.fCoinsScore, want.fCoinsScore) << what;
    // Has to stop here on a mismatch, because the loop indexes both lists up to the wanted size.
    // The assertion returns from this helper only; the calling test goes on.
    ASSERT_EQ(got.dataSet.size(), want.dataSet.size()) << what;
    for (size_t i = 0; i < want.dataSet.size(); ++i) {
        const ChapterData &a = want.dataSet[i], &b = got.dataSet[i];
        const std::string at = what + " record " + std::to_string(i) + " (" + a.szName + ")";
        EXPECT_EQ(b.nType, a.nType) << at;
        EXPECT_EQ(b.szName, a.szName) << at;
        EXPECT_EQ(b.nShape, a.nShape) << at;
        EXPECT_EQ(b.fXPos, a.fXPos) << at;
        EXPECT_EQ(b.fYPos, a.fYPos) << at;
        EXPECT_EQ(b.fXScale, a.fXScale) << at;
        EXPECT_EQ(b.fYScale, a.fYScale) << at;
        EXPECT_EQ(b.fRotation, a.fRotation) << at;
        EXPECT_EQ(b.fYRotation, a.fYRotation) << at;
        EXPECT_EQ(b.bHelpObj, a.bHelpObj) << at;
        EXPECT_EQ(b.szParams, a.szParams) << at;
    }
}

class EditorFixture : public ::testing::Test {
protected:
    EditorFixture() {
        libCommon::DelayEvent::ResetForTests();
        libCommon::MyTween::ResetForTests();
        // The sink captures this fixture, so it must not outlive it; the destructor puts the
        // previous one back.
        previousSink = engine::Log::SetSink([this](engine::LogLevel level, const std::string& m) {
            if (level == engine::LogLevel::Error) errors.push_back(m);
        });
        // The process id keeps test processes that run side by side out of each other's folder.
        // The folder is emptied first, so nothing from an earlier test in the same process
        // remains.
        dataDir = fs::temp_directory_path() / ("bp_editortest_" + std::to_string(::getpid()));
        fs::remove_all(dataDir);
        fs::create_directories(dataDir);
        engine::Paths::SetDataFolder(dataDir.string());
        engine::Prefs::SetFolder(dataDir.string());
        // Must be set before the resource manager is created below.
        resmgr::ResConfig::SetDataPath((SourceDir() / "content").string());
        runtime = std::make_unique<engine::Runtime>(engine::RuntimeOptions{});
        engine::Clock::Reset();
        RegisterLevelComponents();
        RegisterObjectComponents();
        resmgr::RegisterConfigTables();
        bool ready = false;
        resmgr::ResManager::Instance()->Create([&](resmgr::ResLoader*) { ready = true; }, "");
        Frames(60, [&] { return ready; });
        // Teleports take their colours from the game data, as in play.
        bool colours = false;
        resmgr::ResManager::Instance()->Loader->LoadRes<resmgr::TcolorsCfgSet>(
            resmgr::ERT_Config, "TcolorsCfgSet", [&](std::shared_ptr<resmgr::TcolorsCfgSet> set) {
                // The flag is set even when no set arrived, so a failed load ends the wait instead
                // of using up the frames.
                if (set) GameData::Instance()->SetTcolorSet(set);
                colours = true;
            });
        Frames(60, [&] { return colours; });

        auto camGo = engine::GameObject::Create("Main Camera");
        camGo->setTag("MainCamera");
        camGo->transform().setPosition({0, 0, -10});
        camGo->AddComponent<engine::Camera>()->orthographicSize = 9.6f;
        board = engine::GameObject::Create("Board")->AddComponent<EditorBoard>();
    }
    ~EditorFixture() override {
        // The runtime goes first, while the log sink and the folders it was started with are still
        // in place.
        runtime.reset();
        libCommon::DelayEvent::ResetForTests();
        libCommon::MyTween::ResetForTests();
        engine::Log::SetSink(previousSink);
        resmgr::ResConfig::SetDataPath("");
        engine::Paths::Reset();
        std::error_code ec;
        // The error_code overload doesn't throw on a failed removal, which matters inside a
        // destructor.
        fs::remove_all(dataDir, ec);
    }

    void Frame() { runtime->app().Frame(); }
    // Up to n frames, stopping once `until` holds.
    template <class F> void Frames(int n, F until) {
        // The condition is tested before each frame, so one that already holds runs no frame at
        // all.
        for (int i = 0; i < n && !until(); ++i)
            Frame();
    }
    // Returns false when the board hasn't called back within 600 frames. The ten frames after that
    // use a condition that never holds, so they run in full.
    bool Build(const ChapterCfg& cfg) {
        bool done = false;
        board->Build(cfg, [&] { done = true; });
        Frames(600, [&] { return done; });
        // Pictures and effects the pieces asked for arrive over the next frames.
        Frames(10, [] { return false; });
        return done;
    }

    engine::Log::Sink previousSink;
    std::vector<std::string> errors;
    fs::path dataDir;
    std::unique_ptr<engine::Runtime> runtime;
    engine::Ref<EditorBoard> board;
};

} // namespace editortest
