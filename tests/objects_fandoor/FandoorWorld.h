#pragma once
#include "tests/support/ChapterRecords.h"
// A play scene in miniature for the fan, wind, building material, door and switch: the real
// engine run headless on the virtual clock, the resource manager in local mode over the repo's
// content/ (real templates, pictures, frames and materials), a chapter under an application
// object that pumps delayed events and tweens, and plain balls the tests throw.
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
#include "engine/io/Paths.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/runtime/Runtime.h"
#include "engine/serialize/ComponentRegistry.h"
#include "src/app/BaseApp.h"
#include "src/level/BaseObject.h"
#include "src/level/Chapter.h"
#include "src/level/RegisterLevelComponents.h"
#include "src/level_records/ChapterCfg.h"
#include "src/libCommon/DelayEvent.h"
#include "src/libCommon/MyTween.h"
#include "src/objects/RegisterObjectComponents.h"
#include "src/progress/GameData.h"
#include "src/resmgr/ConfigTables.h"
#include "src/resmgr/ResConfig.h"
#include "src/resmgr/ResManager.h"

namespace fandoor {

// The play scene's application object as far as the board needs it.
class TestApp : public BaseApp {
public:
    BP_TYPE_NAME("FandoorTestApp")
    std::vector<std::string> opened;
    void Update() override {
        libCommon::DelayEvent::Update();
        libCommon::MyTween::Update();
    }
    bool OpenUI(const std::string& szWinName, float /*fTime*/) override {
        opened.push_back(szWinName);
        return true;
    }
};

// A free, weightless piece of stone of mass 1 without drag: what a push does to it shows as
// velocity (Δv = F × 0.02 s per physics step).
inline ChapterData Probe(const std::string& name, float x, float y) {
    return Rec(10, name, x, y, "rigType:0|rigGs:0|rigLd:0|rigAd:0|rigMass:1|colltype:2|collr:0.04");
}

// The key a picture was loaded under ("image/…"), "" when the object shows none.
inline std::string PictureOf(engine::GameObject* go) {
    if (!go) return "";
    auto sr = go->GetComponent<engine::SpriteRenderer>();
    if (!sr || !sr->sprite() || !sr->sprite()->texture()) return "";
    return sr->sprite()->texture()->key();
}

class World {
public:
    World() {
        libCommon::DelayEvent::ResetForTests();
        libCommon::MyTween::ResetForTests();
        previousSink = engine::Log::SetSink([this](engine::LogLevel level, const std::string& m) {
            if (level == engine::LogLevel::Error) errors.push_back(m);
        });
        root = std::filesystem::temp_directory_path() /
               ("bp_fandoor_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        engine::Paths::SetDataFolder(root.string());
        engine::Prefs::SetFolder(root.string());
        engine::Prefs::DeleteAll();
        resmgr::ResConfig::SetDataPath(BP_SOURCE_DIR "/content");

        runtime = std::make_unique<engine::Runtime>(engine::RuntimeOptions{});
        engine::Clock::Reset();
        RegisterLevelComponents();
        RegisterObjectComponents();
        resmgr::RegisterConfigTables();
        engine::ComponentRegistry::Register<TestApp>();

        bool ready = false;
        resmgr::ResManager::Instance()->Create([&](resmgr::ResLoader*) { ready = true; }, "");
        for (int i = 0; i < 10 && !ready; ++i)
            Frame();
        EXPECT_TRUE(ready) << "local resources";
        loader = resmgr::ResManager::Instance()->Loader;

        auto camGo = engine::GameObject::Create("Main Camera");
        camGo->setTag("MainCamera");
        camGo->transform().setPosition({0, 0, -10});
        camera = camGo->AddComponent<engine::Camera>();
        camera->orthographicSize = 9.6f;

        appGo = engine::GameObject::Create("GameApp");
        app = appGo->AddComponent<TestApp>();
        app->Loader = loader;
        engine::GameObject::Create("Chapter", &appGo->transform());
        app->RegObj<Chapter>([this](engine::Ref<Chapter> c) { chapter = c; });
        EXPECT_TRUE(chapter);
    }
    ~World() {
        runtime.reset();
        libCommon::DelayEvent::ResetForTests();
        libCommon::MyTween::ResetForTests();
        engine::Log::SetSink(previousSink);
        resmgr::ResConfig::SetDataPath("");
        engine::Paths::Reset();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    void Frame() { runtime->app().Frame(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    int64_t StepCount() { return runtime->physics().stepCount(); }
    // Runs frames until `n` more physics steps have been taken.
    void Steps(int n) {
        const int64_t target = StepCount() + n;
        for (int i = 0; i < 4 * n + 4 && StepCount() < target; ++i)
            Frame();
        EXPECT_EQ(StepCount(), target);
    }
    // Runs frames until `done` holds (at most maxFrames); whether it did.
    template <class F> bool RunUntil(F done, int maxFrames = 120) {
        for (int i = 0; i < maxFrames && !done(); ++i)
            Frame();
        return done();
    }
    // Frames covering `seconds` of virtual time.
    void Run(float seconds) { Frames(static_cast<int>(seconds * 60.0f + 0.5f)); }

    // Loads the chapter and runs a few frames more, so that pictures, materials and frame
    // animations asked for at load have arrived.
    bool Load(std::vector<ChapterData> records, int settleFrames = 5) {
        cfg = std::make_shared<ChapterCfg>();
        cfg->id = 1;
        cfg->dataSet = std::move(records);
        bool done = false;
        chapter->Load(cfg, [&] { done = true; });
        for (int i = 0; i < 120 && !done; ++i)
            Frame();
        Frames(settleFrames);
        return done;
    }

    template <class T> engine::Ref<T> Obj(const std::string& name) {
        engine::GameObject* go = chapter->gameObject()->Find(name);
        return go ? go->GetComponent<T>() : engine::Ref<T>();
    }
    engine::GameObject* Go(const std::string& name) { return chapter->gameObject()->Find(name); }

    // A ball that is no piece of the chapter: a dynamic circle of radius 0.3 and mass 1.
    engine::Ref<engine::Rigidbody2D> Ball(engine::Vec2 pos, engine::Vec2 vel, float gravityScale = 0) {
        auto go = engine::GameObject::Create("ball");
        go->transform().setPosition({pos, 0});
        auto rb = go->AddComponent<engine::Rigidbody2D>();
        rb->setMass(1);
        rb->setDrag(0);
        rb->setAngularDrag(0);
        rb->setGravityScale(gravityScale);
        rb->setVelocity(vel);
        go->AddComponent<engine::CircleCollider2D>()->setRadius(0.3f);
        return rb;
    }

    std::string ErrorsText() const {
        std::string all;
        for (auto& e : errors)
            all += e + "\n";
        return all;
    }
    bool ErrorMentions(const std::string& a, const std::string& b = "") const {
        for (auto& e : errors)
            if (e.find(a) != std::string::npos && (b.empty() || e.find(b) != std::string::npos)) return true;
        return false;
    }

    std::filesystem::path root;
    engine::Log::Sink previousSink;
    std::vector<std::string> errors;
    std::unique_ptr<engine::Runtime> runtime;
    resmgr::ResLoader* loader = nullptr;
    engine::Ref<engine::Camera> camera;
    engine::Ref<engine::GameObject> appGo;
    engine::Ref<TestApp> app;
    engine::Ref<Chapter> chapter;
    std::shared_ptr<ChapterCfg> cfg;
};

} // namespace fandoor
