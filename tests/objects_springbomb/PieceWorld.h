#pragma once
#include "tests/support/ChapterRecords.h"
// A play scene in miniature for springs, bombs and teleports: the engine runtime (virtual clock,
// real Box2D world at 0.02 s, scripted input), the resource manager in local mode over the
// repository's content/ (pictures, sounds and frame folders read as loose files), an application
// object that pumps the delayed events and tweens, a chapter with its touch component and a main
// camera. Object templates of the kinds come from content/resfile/prefabs through the loader, as
// in play; a test may add JSON templates of its own. The one plain piece, "Block", records what its rigid
// body receives per physics step.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "engine/io/FileIO.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/runtime/Runtime.h"
#include "engine/serialize/ComponentRegistry.h"
#include "engine/serialize/DataAsset.h"
#include "engine/serialize/Instantiate.h"
#include "engine/serialize/Template.h"
#include "src/app/BaseApp.h"
#include "src/level/BaseObject.h"
#include "src/level/Chapter.h"
#include "src/level/RegisterLevelComponents.h"
#include "src/level/TouchObject.h"
#include "src/libCommon/DelayEvent.h"
#include "src/libCommon/MyTween.h"
#include "src/objects/RegisterObjectComponents.h"
#include "src/progress/GameData.h"
#include "src/resmgr/ConfigTables.h"
#include "src/resmgr/ResConfig.h"
#include "src/resmgr/ResLoader.h"
#include "src/resmgr/ResManager.h"

namespace springbombtest {

inline const std::string kContent = std::string(BP_SOURCE_DIR) + "/content";

// A plain movable piece (kind Block): per physics step, the velocity its body had before the
// step and the decaying push the base applied in it.
class Block : public BaseObject {
public:
    BP_TYPE_NAME("Block")
    std::vector<engine::Vec2> velocities;
    std::vector<engine::Vec2> pushes;
    void FixedUpdate() override {
        if (auto rb = GetRigidbody()) velocities.push_back(rb->velocity());
        if (_rig2d && glm::dot(_vecForce, _vecForce) >= 1e-10f) pushes.push_back(_vecForce);
        BaseObject::FixedUpdate();
    }
};

// A hint picture (kind Helper) that counts how often the chapter hid it.
class Hint : public BaseObject {
public:
    BP_TYPE_NAME("Helper")
    int hides = 0;
    void doHide(bool /*isBuf*/) override { ++hides; }
};

// The play scene's application object as far as the board needs it.
class TestApp : public BaseApp {
public:
    BP_TYPE_NAME("TestApp")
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


class PieceWorld : public ::testing::Test {
protected:
    PieceWorld() {
        libCommon::DelayEvent::ResetForTests();
        libCommon::MyTween::ResetForTests();
        previousSink = engine::Log::SetSink([this](engine::LogLevel level, const std::string& m) {
            if (level == engine::LogLevel::Error) errors.push_back(m);
        });
        resmgr::ResConfig::SetDataPath(kContent);
        runtime = std::make_unique<engine::Runtime>(engine::RuntimeOptions{});
        // The test's own kinds first: a name registered twice keeps the first.
        engine::ComponentRegistry::Register<Block>();
        engine::ComponentRegistry::Register<Hint>();
        engine::ComponentRegistry::Register<TestApp>();
        RegisterLevelComponents();
        RegisterObjectComponents();
        resmgr::RegisterConfigTables();

        bool ready = false;
        resmgr::ResManager::Instance()->Create([&](resmgr::ResLoader*) { ready = true; }, "");
        for (int i = 0; i < 30 && !ready; ++i)
            Frames(1);
        EXPECT_TRUE(ready) << "the local-mode loader is ready";
        loader = resmgr::ResManager::Instance()->Loader;

        auto camGo = engine::GameObject::Create("Main Camera");
        camGo->setTag("MainCamera");
        camGo->transform().setPosition({0, 0, -10});
        camera = camGo->AddComponent<engine::Camera>();
        camera->orthographicSize = 9.6f;

        auto appGo = engine::GameObject::Create("GameApp");
        app = appGo->AddComponent<TestApp>();
        app->Loader = loader;
        engine::GameObject::Create("Chapter", &appGo->transform());
        app->RegObj<Chapter>([this](engine::Ref<Chapter> c) { chapter = c; });
        EXPECT_TRUE(chapter);
        chapter->gameObject()->AddComponent<TouchObject>();

        gameData = engine::RefTo(GameData::Instance());
        colours = ContentTable<resmgr::TcolorsCfgSet>("TcolorsCfgSet");
        gameData->SetTcolorSet(colours);

        templates["obj/Block"] = R"({"name":"Block","components":[{"type":"Block"},
            {"type":"Rigidbody2D","bodyType":"Dynamic","mass":1,"drag":0,"angularDrag":0,"gravityScale":1},
            {"type":"CircleCollider2D","radius":0.3}]})";
        templates["obj/Helper"] = R"({"name":"Helper","components":[{"type":"Helper"}]})";
        BaseObject::SetTemplateSource([this](const std::string& name, auto answer) {
            if (auto it = templates.find(name); it != templates.end()) {
                answer(engine::Template::Parse(it->second, name));
                return;
            }
            loader->loadPrefab(name, answer);
        });
    }

    ~PieceWorld() override {
        templates["obj/Helper"] = R"({"name":"Helper","components":[{"type":"Helper"}]})";
        BaseObject::SetTemplateSource(nullptr);
        libCommon::DelayEvent::ResetForTests();
        libCommon::MyTween::ResetForTests();
        runtime.reset();
        resmgr::ResConfig::SetDataPath("");
        engine::Log::SetSink(previousSink);
    }

    // A content template as the loader gives it in local mode (its asset keys resolved).
    std::shared_ptr<engine::Template> ContentTemplate(resmgr::enResType ert, const std::string& name) {
        std::shared_ptr<engine::Template> out;
        bool done = false;
        loader->LoadRes<engine::Template>(ert, name, [&](std::shared_ptr<engine::Template> t) {
            out = t;
            done = true;
        });
        RunUntil([&] { return done; }, 30);
        return out;
    }
    template <class T> static std::shared_ptr<T> ContentTable(const std::string& name) {
        auto text = engine::FileIO::ReadAllText(kContent + "/resfile/config/" + name + ".asset");
        return text ? engine::DataAsset::ParseAs<T>(*text, name) : nullptr;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            runtime->app().Frame();
    }
    // Frames covering `ms` of virtual time (each frame is 1/60 s).
    void RunMs(int ms) { Frames(static_cast<int>(std::ceil(ms * 60.0 / 1000.0))); }
    // Runs frames until `done` or the bound; true when done.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 240) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Frames(1);
        }
        return done();
    }

    bool LoadChapter(std::vector<ChapterData> records) {
        auto cfg = std::make_shared<ChapterCfg>();
        cfg->id = 1;
        cfg->dataSet = std::move(records);
        bool done = false;
        chapter->Load(cfg, [&] { done = true; });
        return RunUntil([&] { return done; });
    }
    template <class T> engine::Ref<T> Obj(const std::string& name) {
        engine::GameObject* go = chapter->gameObject()->Find(name);
        return go ? go->GetComponent<T>() : engine::Ref<T>();
    }

    // Screen pixels (top-left origin) of a world point.
    engine::Vec2 Screen(engine::Vec2 world) const {
        engine::Vec3 p = camera->WorldToScreenPoint({world.x, world.y, 0});
        return {p.x, p.y};
    }
    // Scripted input, one (frames from now, command) pair a line: the command is "press",
    // "release" or "move" with a world point, or "tapworld" (press, release the next frame).
    struct Step {
        int frame;
        std::string what;
        engine::Vec2 world;
    };
    void Script(const std::vector<Step>& steps) {
        std::ostringstream text;
        const int64_t base = engine::Time::frameCount() + 1;
        for (const Step& s : steps) {
            engine::Vec2 p = s.what == "tapworld" ? s.world : Screen(s.world);
            text << base + s.frame << " " << s.what << " " << p.x << " " << p.y << "\n";
        }
        runtime->input().SetScript(engine::InputScript::Parse(text.str(), "test script"));
    }
    bool ErrorMentions(const std::string& a) const {
        for (auto& e : errors)
            if (e.find(a) != std::string::npos) return true;
        return false;
    }

    engine::Log::Sink previousSink;
    std::vector<std::string> errors;
    std::unique_ptr<engine::Runtime> runtime;
    resmgr::ResLoader* loader = nullptr;
    engine::Ref<engine::Camera> camera;
    engine::Ref<TestApp> app;
    engine::Ref<Chapter> chapter;
    engine::Ref<GameData> gameData;
    std::shared_ptr<resmgr::TcolorsCfgSet> colours;
    std::map<std::string, std::string> templates;
};

} // namespace springbombtest
