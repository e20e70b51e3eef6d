/*
 * Gives a glass or wood test a whole scene, built in the constructor and torn down in the
 * destructor. Construction points the folders at a temporary directory and the source tree, starts
 * the runtime, empties the shared schedulers, registers the component types and runs two frames so
 * that the loader can answer. A test then calls Load with its records, steps time with Frames or
 * Seconds, and reads objects, logged messages and requested template names. The log sink, template
 * source, schedulers and folders are process-wide, so two worlds must not be alive at once.
 */
#pragma once
#include "tests/support/ChapterRecords.h"
// A play scene in miniature for glass and wood: the engine runtime (virtual clock, real Box2D
// world at 0.02 s), an application object pumping the shared delayed events and tweens, the
// chapter with its touch component, a main camera and the resource loader in local mode over
// the repository's content/ (so the pieces get their real templates, pictures, physics
// materials and sounds). Only "obj/Helper" is the test's own, a kind that records its hides.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/io/Paths.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/runtime/Runtime.h"
#include "engine/serialize/ComponentRegistry.h"
#include "engine/serialize/Template.h"
#include "src/app/BaseApp.h"
#include "src/level/BaseObject.h"
#include "src/level/Chapter.h"
#include "src/level/RegisterLevelComponents.h"
#include "src/level/TouchObject.h"
#include "src/level_records/enObjType.h"
#include "src/libCommon/DelayEvent.h"
#include "src/libCommon/MyTween.h"
#include "src/objects/Glass.h"
#include "src/objects/MyDestructon.h"
#include "src/objects/RegisterObjectComponents.h"
#include "src/objects/Wood.h"
#include "src/resmgr/ResConfig.h"
#include "src/resmgr/ResManager.h"
#include "src/sound/SoundManager.h"

namespace glasstest {

namespace fs = std::filesystem;

// Delayed events and tweens advance from this Update, once a frame; without it a tapped plank
// would never shrink.
class TestApp : public BaseApp {
public:
    BP_TYPE_NAME("GlassTestApp")
    void Update() override {
        libCommon::DelayEvent::Update();
        libCommon::MyTween::Update();
    }
    // Reports success without opening anything, so a request for a screen does not stop a test.
    bool OpenUI(const std::string&, float) override { return true; }
};

// Records the chapter's calls to fade the hints.
class Helper : public BaseObject {
public:
    BP_TYPE_NAME("Helper")
    std::vector<bool> hides;
    // Keeps the flags in call order, so a test can check both how often the hints were faded and
    // with what argument.
    void doHide(bool isBuf) override { hides.push_back(isBuf); }
};

// Signed area by the shoelace sum: positive for counter-clockwise points, negative for clockwise
// ones. The square (0,0) (1,0) (1,1) (0,1) sums to 2 and gives 1. An empty list gives 0.
inline double PolygonArea(const std::vector<engine::Vec2>& p) {
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        // The modulo pairs the last point with the first, which closes the outline.
        const engine::Vec2 u = p[i], v = p[(i + 1) % p.size()];
        a += double(u.x) * v.y - double(u.y) * v.x;
    }
    return a / 2;
}

struct GlassWorld {
    explicit GlassWorld(engine::RuntimeOptions options = {}) {
        // The process id keeps test programs running side by side out of each other's folder.
        dataDir = fs::temp_directory_path() / ("bp_glass_" + std::to_string(::getpid()));
        fs::create_directories(dataDir);
        engine::Paths::SetDataFolder(dataDir.string());
        engine::Prefs::SetFolder(dataDir.string());
        engine::Paths::SetResourcesFolder(std::string(BP_SOURCE_DIR) + "/content/Resources");
        resmgr::ResConfig::SetDataPath(std::string(BP_SOURCE_DIR) + "/content");
        runtime = std::make_unique<engine::Runtime>(options);
        // The schedulers are shared statics: an event or tween left by an earlier test would
        // otherwise run in this world.
        libCommon::DelayEvent::ResetForTests();
        libCommon::MyTween::ResetForTests();
        // The sink captures this, so the destructor has to put the previous one back. Messages are
        // collected here and not passed on.
        previousSink = engine::Log::SetSink([this](engine::LogLevel level, const std::string& m) {
            if (level == engine::LogLevel::Error) errors.push_back(m);
            if (level == engine::LogLevel::Info) infos.push_back(m);
        });
        engine::ComponentRegistry::Register<Helper>(); // before the real one: the first name wins
        RegisterLevelComponents();
        RegisterObjectComponents();

        bool ready = false;
        // The loader may answer in a later frame, hence the two frames before ready is checked and
        // Loader is read.
        resmgr::ResManager::Instance()->Create([&](resmgr::ResLoader*) { ready = true; }, "");
        Frames(2);
        EXPECT_TRUE(ready) << "the local loader";
        loader = resmgr::ResManager::Instance()->Loader;
        SoundManager::Instance()->Init();
        // Templates come from the real loader except for obj/Helper, which is parsed from the text
        // here and is not noted in requested.
        BaseObject::SetTemplateSource([this](const std::string& name, auto answer) {
            if (name == "obj/Helper") {
                answer(
                    engine::Template::Parse(R"({"name":"Helper","components":[{"type":"Helper"}]})", name));
                return;
            }
            requested.push_back(name);
            loader->loadPrefab(name, answer);
        });

        auto camGo = engine::GameObject::Create("Main Camera");
        camGo->setTag("MainCamera");
        camGo->transform().setPosition({0, 0, -10});
        camera = camGo->AddComponent<engine::Camera>();
        camera->backgroundColor = {0.55f, 0.75f, 0.95f, 1};

        appGo = engine::GameObject::Create("GameApp");
        app = appGo->AddComponent<TestApp>();
        app->Loader = loader;
        engine::GameObject::Create("Chapter", &appGo->transform());
        // The callback has to run before RegObj returns, since chapter is used on the next line.
        app->RegObj<Chapter>([this](engine::Ref<Chapter> c) { chapter = c; });
        chapter->gameObject()->AddComponent<TouchObject>();
    }
    // The order matters: the hooks that capture this go first, the schedulers are emptied while
    // the runtime still exists, and the folders are reset and deleted once it is gone.
    ~GlassWorld() {
        BaseObject::SetTemplateSource(nullptr);
        engine::Log::SetSink(previousSink);
        libCommon::DelayEvent::ResetForTests();
        libCommon::MyTween::ResetForTests();
        runtime.reset();
        resmgr::ResConfig::SetDataPath("");
        engine::Paths::Reset();
        // With an error code remove_all reports a failed delete through it instead of throwing out
        // of the destructor.
        std::error_code ec;
        fs::remove_all(dataDir, ec);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            runtime->app().Frame();
    }
    // Turns seconds into frames at 60 a second, rounding up: 0.5 s is 30 frames, 0.51 s is 30.6
    // and so 31. The small subtraction keeps a product a hair above a whole number from costing an
    // extra frame.
    void Seconds(double s) { Frames(static_cast<int>(std::ceil(s * 60.0 - 1e-9))); }

    // Builds the chapter and waits (bounded) for it.
    bool Load(std::vector<ChapterData> records) {
        cfg = std::make_shared<ChapterCfg>();
        cfg->id = 1;
        cfg->dataSet = std::move(records);
        // Set by the callback, either during the call or in a later frame. After 60 frames the
        // wait ends and Load returns false, so callers assert on the result.
        bool done = false;
        chapter->Load(cfg, [&] { done = true; });
        for (int i = 0; i < 60 && !done; ++i)
            Frames(1);
        Frames(2); // pictures and materials arrive
        return done;
    }
    // Gives an empty Ref when the name is not found, so a test can assert on it before use.
    template <class T> engine::Ref<T> Obj(const std::string& name) {
        engine::GameObject* go = chapter->gameObject()->Find(name);
        return go ? go->GetComponent<T>() : engine::Ref<T>();
    }

    // A free body: dynamic, no gravity unless asked, a circle of radius r.
    engine::Ref<engine::GameObject> AddBall(engine::Vec2 at, engine::Vec2 velocity, float mass,
                                            float r = 0.2f, float gravityScale = 0.0f,
                                            const std::string& name = "ball") {
        auto go = engine::GameObject::Create(name);
        go->transform().setPosition({at.x, at.y, 0});
        auto rb = go->AddComponent<engine::Rigidbody2D>();
        rb->setMass(mass);
        rb->setGravityScale(gravityScale);
        rb->setVelocity(velocity);
        go->AddComponent<engine::CircleCollider2D>()->setRadius(r);
        return go;
    }
    // A static floor without a rigid body.
    engine::Ref<engine::GameObject> AddFloor(float y, float width = 40.0f) {
        // The box is centred on y and 0.4 high, so its top lies 0.2 above: a floor at -1 carries
        // things at -0.8.
        auto go = engine::GameObject::Create("floor");
        go->transform().setPosition({0, y, 0});
        go->AddComponent<engine::BoxCollider2D>()->setSize({width, 0.4f});
        return go;
    }

    // Searches by tag, not through the chapter. The pointers do not own the pieces, so ask again
    // after running frames.
    static std::vector<engine::GameObject*> Fragments() {
        return engine::GameObject::FindGameObjectsWithTag(MyDestructon::kFragmentTag);
    }
    // Searches the errors logged since the world was built, not just the latest one.
    bool ErrorMentions(const std::string& part) const {
        for (auto& e : errors)
            if (e.find(part) != std::string::npos) return true;
        return false;
    }

    fs::path dataDir;
    // Held by pointer so that it can start after the folders are set and end before they are
    // reset.
    std::unique_ptr<engine::Runtime> runtime;
    engine::Log::Sink previousSink;
    // Texts of the logged errors and infos, and the template names asked for, in order of arrival.
    std::vector<std::string> errors, infos, requested;
    resmgr::ResLoader* loader = nullptr;
    engine::Ref<engine::Camera> camera;
    engine::Ref<engine::GameObject> appGo;
    engine::Ref<TestApp> app;
    engine::Ref<Chapter> chapter;
    std::shared_ptr<ChapterCfg> cfg;
};

} // namespace glasstest
