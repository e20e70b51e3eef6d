/*
 * Builds a fresh world for a window test and takes it down afterwards. The constructor fills a
 * private folder, points the engine's paths at it, starts the runtime, waits for the resource
 * manager and only then creates the camera, chapter data, canvas and application. A test then
 * calls MakeWindows and moves time on with Frames or FramesUntil, since loading answers through
 * callbacks that arrive while frames run. Paths, preferences, the log sink, delayed events and
 * tweens outlive a single fixture, so they are set or reset at the start, and most again at the
 * end. Errors logged meanwhile collect in a list that tests print or expect to be empty.
 */
#pragma once
// The play scene's windows in process: a headless engine on the virtual clock, the real window
// templates and pictures read as loose files (local mode) from a copy of content/resfile, a
// "Canvas/ui" for the windows and an application object that records the flow calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/io/Paths.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/runtime/Runtime.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "src/app/BaseApp.h"
#include "src/level/Chapter.h"
#include "src/level/RegisterLevelComponents.h"
#include "src/libCommon/DelayEvent.h"
#include "src/libCommon/MyTween.h"
#include "src/progress/GameData.h"
#include "src/resmgr/ResConfig.h"
#include "src/resmgr/ResManager.h"
#include "src/resmgr/UserCfgDataGetter.h"
#include "src/ui/IGameFlow.h"
#include "src/ui/RegisterWindowComponents.h"
#include "src/ui/UIMgr.h"
#include "src/ui/WindowServices.h"

namespace uitest {

namespace fs = std::filesystem;

// The play scene's application as far as the windows see it: the flow calls are counted, and it
// pumps the shared delayed events and tweens the way the real one does.
class FlowApp : public BaseApp, public IGameFlow {
public:
    BP_TYPE_NAME("FlowApp")
    int home = 0, restart = 0, next = 0, skip = 0;
    void ToHome() override { ++home; }
    void Restart() override { ++restart; }
    void NextCh() override { ++next; }
    void Skip() override { ++skip; }
    // Runs as a component's per-frame update, so each Frame() moves delayed events first and
    // tweens second. Timed steps of the windows would stand still in tests without it.
    void Update() override {
        libCommon::DelayEvent::Update();
        libCommon::MyTween::Update();
    }
};

// A badge or cup picture for a copy of the content that lacks it.
inline void WritePicture(const fs::path& file, int w, int h, const char* colour) {
    // A picture already in the copied content wins; the plain one only fills a gap.
    if (fs::exists(file)) return;
    fs::create_directories(file.parent_path());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anything tries to load it.
    std::ofstream(file) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w << "\" height=\"" << h
                        << "\" viewBox=\"0 0 " << w << " " << h << "\"><rect width=\"" << w << "\" height=\""
                        << h << "\" fill=\"" << colour << "\"/></svg>\n";
}

struct UIWorld : ::testing::Test {
    // Headless mode draws every frame, for screenshots; None draws nothing.
    explicit UIWorld(engine::RenderSystem::Mode mode = engine::RenderSystem::Mode::None) {
        // Process id plus test name keeps test processes running side by side out of each other's
        // folders. current_test_info() is null outside a running test, so the fixture can only be
        // built by one.
        root = fs::temp_directory_path() / ("bp_ui_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run with the same process id and test name may have left
        // behind.
        fs::remove_all(root);
        fs::create_directories(root / "data");
        fs::create_directories(root / "res");
        fs::copy(fs::path(BP_SOURCE_DIR) / "content" / "resfile", root / "resfile",
                 fs::copy_options::recursive);
        const fs::path img = root / "resfile" / "image" / "imgres";
        // Six badge pictures, hz0 to hz5, written into the copy so that the source tree stays
        // untouched.
        for (int i = 0; i <= 5; ++i)
            WritePicture(img / "huiz" / ("hz" + std::to_string(i) + ".svg"), 240, 240, "#c08040");
        for (const char* cup : {"1", "2", "3", "1b", "2b", "3b"})
            WritePicture(img / "jiangbei" / (std::string(cup) + ".svg"), 200, 240, "#ffd23f");
        std::ofstream(root / "res/GameCfgData.asset")
            << R"({"$type":"UserCfgDataGetter","data":{"szClientKey":"bpui"}})";
        engine::Paths::SetDataFolder((root / "data").string());
        engine::Paths::SetResourcesFolder((root / "res").string());
        engine::Prefs::SetFolder((root / "data").string());
        engine::Prefs::DeleteAll();
        resmgr::ResConfig::SetDataPath(root.string());
        // The getter is static: dropping it keeps settings loaded by an earlier test in this
        // process from being used in place of the file written above.
        UserCfgDataGetter::Getter.reset();
        // Installed before the runtime starts, so that start-up errors are collected too. The sink
        // captures this, which is why the destructor must put the previous one back.
        previous = engine::Log::SetSink([this](engine::LogLevel level, const std::string& msg) {
            if (level == engine::LogLevel::Error) errors.push_back(msg);
        });
        engine::RuntimeOptions options;
        options.mode = mode;
        runtime = std::make_unique<engine::Runtime>(options);
        RegisterLevelComponents();
        RegisterWindowComponents();
        // Both queues are shared by the whole process; entries from an earlier test would
        // otherwise fire in this one.
        libCommon::DelayEvent::ResetForTests();
        libCommon::MyTween::ResetForTests();
        bool ready = false;
        // The manager reports through the callback, so a few frames are run before ready is
        // checked. EXPECT is used because an ASSERT cannot return from a constructor.
        resmgr::ResManager::Instance()->Create([&](resmgr::ResLoader*) { ready = true; }, "");
        Frames(3);
        EXPECT_TRUE(ready);

        auto cam = engine::GameObject::Create("Main Camera");
        cam->setTag("MainCamera");
        cam->transform().setPosition({0, 0, -10});
        cam->AddComponent<engine::Camera>()->orthographicSize = 9.6f;
        // One chapter, open and selected: the state a play scene starts in.
        auto only = std::make_shared<ChapterCfg>();
        only->id = 1;
        // Kept in a member because SetChList receives its address; a local list would be gone once
        // the constructor ends.
        chapters = {only};
        GameData::Instance()->SetChList(&chapters);
        GameData::Instance()->ParseChInfo("1:");
        GameData::Instance()->SetSelChID(1);

        canvas = engine::RectTransform::CreateUIObject("Canvas");
        canvas->AddComponent<engine::Canvas>();
        // The names matter: MakeWindows asks for the parent by the path "Canvas/ui".
        ui = engine::RectTransform::CreateUIObject("ui", &canvas->transform());
        auto& rect = static_cast<engine::RectTransform&>(ui->transform());
        // Anchors at opposite corners with no extra size make "ui" fill the canvas exactly.
        rect.setAnchors({0, 0}, {1, 1});
        rect.setSizeDelta({0, 0});
        auto appObj = engine::GameObject::Create("GameApp");
        app = appObj->AddComponent<FlowApp>();
        // Taken after the resource manager's Create has run, as both come from it.
        app->Loader = resmgr::ResManager::Instance()->Loader;
        app->resShow = resmgr::ResManager::Instance()->resShow;
        auto chObj = engine::GameObject::Create("Chapter", &appObj->transform());
        chObj->AddComponent<Chapter>();
        // Registered once the Chapter component exists on the child object; tests then reach it
        // through app->Get<Chapter>().
        app->RegObj<Chapter>(nullptr);
    }
    ~UIWorld() override {
        // Order matters from here on: services, delayed events and tweens go first, so that no
        // pending callback outlives the objects it refers to. The runtime follows while the sink
        // still listens, and the folder is removed last.
        WindowServices::Install(nullptr);
        libCommon::DelayEvent::ResetForTests();
        libCommon::MyTween::ResetForTests();
        runtime.reset();
        engine::Log::SetSink(previous);
        engine::Paths::Reset();
        // With an error code remove_all reports failure instead of throwing, which would end the
        // process from a destructor.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // The virtual clock moves 1/60 s a frame, so 30 frames make a 0.5 s fade.
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            runtime->app().Frame();
    }
    // The condition is tested before each frame, so one that already holds costs no frame. It is
    // asked again after the loop, which counts a success on the very last frame; it should
    // therefore have no side effects. The default limit of 600 frames is 10 s of virtual time.
    bool FramesUntil(const std::function<bool()>& done, int limit = 600) {
        for (int i = 0; i < limit && !done(); ++i)
            runtime->app().Frame();
        return done();
    }
    std::string Errors() const {
        std::string s;
        for (const auto& e : errors)
            s += e + "\n";
        return s;
    }

    // The play scene's window manager with its five windows, made the way the play scene does.
    engine::Ref<UIMgr> MakeWindows() {
        // Two waits in turn: the first for the manager itself, the second for its windows. If the
        // manager never arrives, an empty reference is returned, so callers check it before use.
        engine::Ref<UIMgr> mgr;
        bool created = false;
        app->CreateUI<UIMgr>([&](engine::Ref<UIMgr> m) { mgr = m; }, nullptr, "Canvas/ui");
        EXPECT_TRUE(FramesUntil([&] { return static_cast<bool>(mgr); })) << Errors();
        if (!mgr) return mgr;
        mgr->Create([&] { created = true; }, app.Get());
        EXPECT_TRUE(FramesUntil([&] { return created; })) << Errors();
        return mgr;
    }

    fs::path root;
    engine::Log::Sink previous;
    std::vector<std::string> errors;
    std::unique_ptr<engine::Runtime> runtime;
    engine::Ref<engine::GameObject> canvas, ui;
    engine::Ref<FlowApp> app;
    std::vector<std::shared_ptr<ChapterCfg>> chapters;
};

} // namespace uitest
