#pragma once
#include "tests/support/ChapterRecords.h"
// A play scene in miniature for balls, aims, coins, spikes and hints: the engine runtime (virtual
// clock, real Box2D world at 0.02 s), the resource manager serving the repository's content in
// local mode, or this build's packaged bundles (so every piece comes from its real template,
// pictures, effects and sounds), an application
// object that records the windows it is asked to open, the chapter, a main camera, a UI canvas
// with the coin-countdown holder, and the sound manager.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/io/Paths.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/runtime/Runtime.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"
#include "engine/web/WebRequest.h"
#include "src/app/BaseApp.h"
#include "src/level/BaseObject.h"
#include "src/level/Chapter.h"
#include "src/level/RegisterLevelComponents.h"
#include "src/level_records/enObjType.h"
#include "src/libCommon/DelayEvent.h"
#include "src/libCommon/MyTween.h"
#include "src/objects/RegisterObjectComponents.h"
#include "src/progress/GameData.h"
#include "src/resmgr/ResConfig.h"
#include "src/resmgr/ResManager.h"
#include "src/sound/SoundManager.h"

namespace ballaimtest {

namespace fs = std::filesystem;

// The play scene's application object as far as the pieces need it: pumps the shared delayed
// events and tweens once per frame and records the windows it is asked to open.
class TestApp : public BaseApp {
public:
    BP_TYPE_NAME("BallAimTestApp")
    struct Opened {
        std::string name;
        float fade;
        int64_t frame;
    };
    std::vector<Opened> opened;

    void Update() override {
        libCommon::DelayEvent::Update();
        libCommon::MyTween::Update();
    }
    bool OpenUI(const std::string& szWinName, float fTime) override {
        opened.push_back({szWinName, fTime, engine::Time::frameCount()});
        return true;
    }
};

// Where the resource manager takes the content from.
enum class Source {
    Local,   // the loose files of content/ (development mode)
    Package, // the bundles content-build made in this build tree
};

class BallAimFixture : public ::testing::Test {
protected:
    explicit BallAimFixture(Source source = Source::Local) {
        static std::atomic<int> counter{0};
        root = fs::temp_directory_path() /
               ("ballaim_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::remove_all(root);
        fs::create_directories(root / "data");
        engine::Paths::SetDataFolder((root / "data").string());
        engine::Paths::SetPackagedFolder(std::string(BP_BUILD_DIR) + "/StreamingAssets");
        engine::Prefs::SetFolder((root / "data").string());
        engine::Prefs::DeleteAll();
        resmgr::ResConfig::_bIsLoaclMode = false;

        runtime = std::make_unique<engine::Runtime>(engine::RuntimeOptions{});
        libCommon::DelayEvent::ResetForTests();
        libCommon::MyTween::ResetForTests();
        previousSink = engine::Log::SetSink([this](engine::LogLevel level, const std::string& m) {
            if (level == engine::LogLevel::Error) errors.push_back(m);
        });
        RegisterLevelComponents();
        RegisterObjectComponents();

        mgr = resmgr::ResManager::Instance();
        bool started = false;
        if (source == Source::Local) {
            resmgr::ResConfig::SetDataPath(std::string(BP_SOURCE_DIR) + "/content");
            mgr->Create([&](resmgr::ResLoader*) { started = true; }, "");
        } else {
            // The package is its own resource server: the version stage finds everything
            // current and reads the name mapping from it.
            const std::string url = "file://" + std::string(BP_BUILD_DIR) + "/StreamingAssets/BundelRes";
            mgr->Create([](resmgr::ResLoader*) {}, url, [](const std::string&, float, int, int) {});
            mgr->AddLoadedEvent([&](resmgr::ResLoader*) { started = true; });
        }
        FramesUntil([&] { return started; }, 300);
        EXPECT_TRUE(started) << "the content did not load";

        auto camGo = engine::GameObject::Create("Main Camera");
        camGo->setTag("MainCamera");
        camGo->transform().setPosition({0, 0, -10});
        camera = camGo->AddComponent<engine::Camera>();
        camera->orthographicSize = 9.6f;

        canvas = engine::RectTransform::CreateUIObject("Canvas");
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::CanvasScaler>()->setReferenceResolution({1080, 1920});
        auto holder = engine::RectTransform::CreateUIObject("bounscds", &canvas->transform());
        auto* rt = static_cast<engine::RectTransform*>(&holder->transform());
        rt->setAnchors({0, 0}, {1, 1});
        rt->setSizeDelta({0, 0});

        sound = engine::RefTo(SoundManager::Instance());
        sound->Init();

        appGo = engine::GameObject::Create("GameApp");
        app = appGo->AddComponent<TestApp>();
        app->Loader = mgr->Loader;
        app->resShow = mgr->resShow;
        engine::GameObject::Create("Chapter", &appGo->transform());
        app->RegObj<Chapter>([this](engine::Ref<Chapter> c) { chapter = c; });
        gameData = engine::RefTo(GameData::Instance());
        gameData->SetSelChID(1);
    }
    ~BallAimFixture() override {
        libCommon::DelayEvent::ResetForTests();
        libCommon::MyTween::ResetForTests();
        runtime.reset();
        engine::WebRequest::Shutdown();
        engine::Log::SetSink(previousSink);
        engine::Prefs::DeleteAll();
        engine::Prefs::SetFolder("");
        engine::Paths::Reset();
        resmgr::ResConfig::SetDataPath("");
        resmgr::ResConfig::_bIsLoaclMode = false;
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    engine::Application& App() { return runtime->app(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            App().Frame();
    }
    // Frames covering `ms` of virtual time (each frame is 1/60 s).
    void RunMs(int ms) { Frames(static_cast<int>(std::ceil(ms * 60.0 / 1000.0))); }
    // Runs frames until `done`, at most `limit`; true when it came.
    bool FramesUntil(const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit && !done(); ++i)
            App().Frame();
        return done();
    }

    std::shared_ptr<ChapterCfg> MakeCfg(std::vector<ChapterData> records, int id = 1) {
        auto cfg = std::make_shared<ChapterCfg>();
        cfg->id = id;
        cfg->dataSet = std::move(records);
        return cfg;
    }
    // Loads the chapter through the real templates and waits (bounded) for it to finish.
    bool LoadAndWait(const std::shared_ptr<ChapterCfg>& cfg, int maxFrames = 300) {
        bool done = false;
        chapter->Load(cfg, [&] { done = true; });
        FramesUntil([&] { return done; }, maxFrames);
        return done;
    }
    template <class T> engine::Ref<T> Obj(const std::string& name) {
        engine::GameObject* go = chapter->gameObject()->Find(name);
        return go ? go->GetComponent<T>() : engine::Ref<T>();
    }
    // The piece of that record name wherever it is now (an arrived ball sits under its aim).
    template <class T> engine::Ref<T> Piece(const std::string& name) {
        for (auto& o : chapter->GetAllObj())
            if (o && o->GetObjName() == name)
                if (auto* t = dynamic_cast<T*>(o.Get())) return engine::RefTo(t);
        return {};
    }
    int OpenedCount(const std::string& name) const {
        int n = 0;
        for (auto& o : app->opened)
            if (o.name == name) ++n;
        return n;
    }
    // Whether a sound of that name was played: playing a sound keeps its clip by name, so it is
    // then answered at once.
    bool SoundPlayed(const std::string& name) {
        bool cached = false;
        sound->LoadAudioClip(name, [&](std::shared_ptr<engine::AudioClip>) { cached = true; });
        return cached;
    }
    bool ErrorMentions(const std::string& part) const {
        for (auto& e : errors)
            if (e.find(part) != std::string::npos) return true;
        return false;
    }
    std::string AllErrors() const {
        std::string s;
        for (auto& e : errors)
            s += e + "\n";
        return s;
    }

    fs::path root;
    std::unique_ptr<engine::Runtime> runtime;
    engine::Log::Sink previousSink;
    std::vector<std::string> errors;
    resmgr::ResManager* mgr = nullptr;
    engine::Ref<engine::Camera> camera;
    engine::Ref<engine::GameObject> canvas;
    engine::Ref<SoundManager> sound;
    engine::Ref<engine::GameObject> appGo;
    engine::Ref<TestApp> app;
    engine::Ref<Chapter> chapter;
    engine::Ref<GameData> gameData;
};

} // namespace ballaimtest
