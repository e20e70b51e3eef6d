#pragma once
#include "tests/support/ChapterRecords.h"
// A play scene in miniature for the motion components: the engine runtime (virtual clock, real
// Box2D world), an application object with the chapter, a main camera, and small kinds made from
// JSON templates the test owns. Records go through the real chapter load, so Load, DoLoadEnd and
// the motions' hooks run as in play.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collision2D.h"
#include "engine/render/Camera.h"
#include "engine/runtime/Runtime.h"
#include "engine/serialize/ComponentRegistry.h"
#include "engine/serialize/Template.h"
#include "src/app/BaseApp.h"
#include "src/level/BaseMotion.h"
#include "src/level/BaseObject.h"
#include "src/level/Chapter.h"
#include "src/level/RegisterLevelComponents.h"
#include "src/level_records/enObjType.h"
#include "src/libCommon/DelayEvent.h"
#include "src/libCommon/MyTween.h"
#include "src/objects/Animer.h"
#include "src/objects/Mover.h"
#include "src/objects/RegisterObjectComponents.h"
#include "src/objects/Rotater.h"

namespace motiontest {

// Pumps the shared schedulers as the play scene's application object does and answers
// template requests that the test holds back, one per frame.
class TestApp : public BaseApp {
public:
    BP_TYPE_NAME("MotionTestApp")
    std::deque<std::function<void()>> pendingTemplates;
    void Update() override {
        if (!pendingTemplates.empty()) {
            auto answer = std::move(pendingTemplates.front());
            pendingTemplates.pop_front();
            answer();
        }
        libCommon::DelayEvent::Update();
        libCommon::MyTween::Update();
    }
    bool OpenUI(const std::string&, float) override { return true; }
};

// Plain kinds: a picture with a box ("Stone"), a box without a picture ("Land"), a dynamic ball
// ("Ball"), a dynamic crate ("Wood") and a kinematic plank ("Block").
class Stone : public BaseObject {
public:
    BP_TYPE_NAME("Stone")
};
class Land : public BaseObject {
public:
    BP_TYPE_NAME("Land")
};
class Ball : public BaseObject {
public:
    BP_TYPE_NAME("Ball")
    // Relative velocities of the collisions it took part in.
    std::vector<engine::Vec2> hits;
    void OnCollisionEnter2D(const engine::Collision2D& c) override { hits.push_back(c.relativeVelocity); }
};
class Wood : public BaseObject {
public:
    BP_TYPE_NAME("Wood")
};
class Block : public BaseObject {
public:
    BP_TYPE_NAME("Block")
};

inline std::map<std::string, std::string> MotionTemplates() {
    return {
        {"obj/Stone", R"({"name":"Stone","components":[{"type":"Stone"},{"type":"SpriteRenderer",
            "color":[0.5,0.25,1,1]},{"type":"BoxCollider2D","size":[1,1]}]})"},
        {"obj/Land", R"({"name":"Land","components":[{"type":"Land"},
            {"type":"BoxCollider2D","size":[1,1]}]})"},
        {"obj/Ball", R"({"name":"Ball","components":[{"type":"Ball"},
            {"type":"Rigidbody2D","mass":1,"drag":0,"angularDrag":0.05,"gravityScale":1},
            {"type":"CircleCollider2D","radius":0.25}]})"},
        {"obj/Wood", R"({"name":"Wood","components":[{"type":"Wood"},
            {"type":"Rigidbody2D","mass":1,"freezeRotation":true},
            {"type":"BoxCollider2D","size":[0.5,0.5]}]})"},
        {"obj/Block", R"({"name":"Block","components":[{"type":"Block"},
            {"type":"Rigidbody2D","bodyType":"Kinematic","mass":1},
            {"type":"BoxCollider2D","size":[4,0.5]}]})"},
    };
}

class MotionFixture : public ::testing::Test {
protected:
    MotionFixture() : runtime(engine::RuntimeOptions{}) {
        libCommon::DelayEvent::ResetForTests();
        libCommon::MyTween::ResetForTests();
        previousSink = engine::Log::SetSink([this](engine::LogLevel level, const std::string& m) {
            if (level == engine::LogLevel::Error) errors.push_back(m);
        });
        // The test's kinds first: a name registered twice keeps its first type.
        engine::ComponentRegistry::Register<Stone>();
        engine::ComponentRegistry::Register<Land>();
        engine::ComponentRegistry::Register<Ball>();
        engine::ComponentRegistry::Register<Wood>();
        engine::ComponentRegistry::Register<Block>();
        RegisterLevelComponents();
        RegisterObjectComponents();

        templates = MotionTemplates();
        BaseObject::SetTemplateSource([this](const std::string& name, auto answer) {
            std::shared_ptr<engine::Template> tpl;
            if (auto it = templates.find(name); it != templates.end())
                tpl = engine::Template::Parse(it->second, name);
            if (asyncTemplates && app)
                app->pendingTemplates.push_back([answer, tpl] { answer(tpl); });
            else
                answer(tpl);
        });

        auto camGo = engine::GameObject::Create("Main Camera");
        camGo->setTag("MainCamera");
        camGo->transform().setPosition({0, 0, -10});
        camGo->AddComponent<engine::Camera>()->orthographicSize = 9.6f;

        appGo = engine::GameObject::Create("GameApp");
        app = appGo->AddComponent<TestApp>();
        engine::GameObject::Create("Chapter", &appGo->transform());
        app->RegObj<Chapter>([this](engine::Ref<Chapter> c) { chapter = c; });
    }
    ~MotionFixture() override {
        BaseObject::SetTemplateSource(nullptr);
        engine::Log::SetSink(previousSink);
        libCommon::DelayEvent::ResetForTests();
        libCommon::MyTween::ResetForTests();
    }

    void Frame() { runtime.app().Frame(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }

    // Loads the records through the chapter and waits (bounded) for the load to finish.
    bool Load(std::vector<ChapterData> records, int maxFrames = 60) {
        cfg = std::make_shared<ChapterCfg>();
        cfg->id = 1;
        cfg->dataSet = std::move(records);
        bool done = false;
        chapter->Load(cfg, [&] { done = true; });
        for (int i = 0; i < maxFrames && !done; ++i)
            Frame();
        return done;
    }

    template <class T = BaseObject> engine::Ref<T> Obj(const std::string& name) {
        engine::GameObject* go = chapter->gameObject()->Find(name);
        return go ? go->GetComponent<T>() : engine::Ref<T>();
    }
    engine::Transform& Tr(const std::string& name) {
        engine::GameObject* go = chapter->gameObject()->Find(name);
        EXPECT_TRUE(go) << "no object " << name;
        return go->transform();
    }
    engine::Vec3 Pos(const std::string& name) { return Tr(name).position(); }
    template <class M> M* MotionOf(const std::string& name) {
        auto obj = Obj(name);
        return obj ? dynamic_cast<M*>(BaseMotion::Of(*obj, M::kTypeName)) : nullptr;
    }
    // The parameter text GetData writes for the object.
    std::string Saved(const std::string& name) {
        auto obj = Obj(name);
        if (!obj) return "<no object>";
        auto rec = obj->GetData();
        return rec ? rec->szParams : "<not saved>";
    }
    bool ErrorMentions(const std::string& a, const std::string& b = "") const {
        for (auto& e : errors)
            if (e.find(a) != std::string::npos && (b.empty() || e.find(b) != std::string::npos)) return true;
        return false;
    }

    engine::Runtime runtime;
    engine::Log::Sink previousSink;
    std::vector<std::string> errors;
    std::map<std::string, std::string> templates;
    bool asyncTemplates = false;
    engine::Ref<engine::GameObject> appGo;
    engine::Ref<TestApp> app;
    engine::Ref<Chapter> chapter;
    std::shared_ptr<ChapterCfg> cfg;
};

// The part of a saved parameter text from `key` on (the base writes collider keys first).
inline std::string From(const std::string& text, const std::string& key) {
    size_t at = text.find(key);
    return at == std::string::npos ? "<no " + key + ">" : text.substr(at);
}

} // namespace motiontest
