/*
 * Drives chapter loading and play frame by frame on a virtual clock. LevelFixture registers the
 * components, then creates the camera and the application object, which hands over the chapter;
 * LoadAndWait passes a config to that chapter and runs frames until it reports back. Template
 * requests made by BaseObject are answered from the fixture's own map, either at once or one per
 * frame through TestApp. What happens is read from counters in the kinds, from the shared KindLog,
 * and from the errors and sent lists filled by the log sink.
 */
#pragma once
#include "tests/support/ChapterRecords.h"
// A play scene in miniature: application object, chapter, main camera, real physics, input fed
// per frame, and small kinds ("Ball", "Aim", …) made from JSON templates the test owns.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RegisterPhysicsComponents.h"
#include "engine/render/Camera.h"
#include "engine/serialize/ComponentRegistry.h"
#include "engine/serialize/Template.h"
#include "src/app/BaseApp.h"
#include "src/level/BaseObject.h"
#include "src/level/Chapter.h"
#include "src/level/RegisterLevelComponents.h"
#include "src/libCommon/DelayEvent.h"
#include "src/libCommon/MyTween.h"
#include "src/progress/GameData.h"

namespace leveltest {

// The play scene's application object as far as the board needs it: pumps the shared delayed
// events and tweens, records the windows the chapter opens, and answers template loads.
class TestApp : public BaseApp {
public:
    BP_TYPE_NAME("TestApp")
    struct Opened {
        std::string name;
        float fade;
        int64_t frame;
    };
    std::vector<Opened> opened;
    // Template answers waiting for a later frame (one is given per frame).
    std::deque<std::function<void()>> pendingTemplates;

    void Update() override {
        // At most one answer is given per Update, so with asynchronous templates the objects of a
        // chapter arrive over several frames.
        if (!pendingTemplates.empty()) {
            // Moved out and popped before the call, since the answer may lead to another template
            // request that is appended to this same queue.
            auto answer = std::move(pendingTemplates.front());
            pendingTemplates.pop_front();
            answer();
        }
        // Pumped after the template answer, so events and tweens due in this frame already see
        // what that answer did.
        libCommon::DelayEvent::Update();
        libCommon::MyTween::Update();
    }
    bool OpenUI(const std::string& szWinName, float fTime) override {
        // The frame number is stored with the window, which lets a test check when it was opened
        // and not merely that it was.
        opened.push_back({szWinName, fTime, engine::Time::frameCount()});
        return true;
    }
};

// Shared record of what the test kinds saw.
struct KindLog {
    // Static, so entries would carry over from one test to the next; the LevelFixture constructor
    // clears the list.
    static inline std::vector<std::string> events;
};

class Ball : public BaseObject {
public:
    BP_TYPE_NAME("Ball")
    std::vector<int> fails;
    int arrivals = 0;
    // A failure is normally just recorded. It goes on to the base only when the type is not 0 and
    // the record sets ballfail:1, so a test chooses whether the base's failure handling runs.
    void onFail(int nType) override {
        fails.push_back(nType);
        if (nType != 0 && GetInt("ballfail", 0) == 1) BaseObject::onFail(nType);
    }
    // The body is made static before onFinsh is called, and onFinsh runs inside this call, so its
    // effects are in place when onSucess returns. It must hold a callable.
    void onSucess(BaseObject& /*aim*/, std::function<void()> onFinsh) override {
        ++arrivals;
        StaticRigidbody(engine::RigidbodyType2D::Static);
        onFinsh();
    }
};

class Aim : public BaseObject {
public:
    BP_TYPE_NAME("Aim")
    // Aims take nothing from their parameters.
    void onLoadData() override {}
    // Other colliders entering the trigger are ignored, because just an object carrying a Ball
    // gets past the test. GetMgr() is checked for an Aim that stands outside a chapter.
    void OnTriggerEnter2D(engine::Collider2D& other) override {
        auto ball = other.gameObject()->GetComponent<Ball>();
        if (ball && GetMgr()) GetMgr()->onSucess(*this, *ball);
    }
};

class Bonus : public BaseObject {
public:
    BP_TYPE_NAME("Bonus")
    int _id = 0;
    float fScore = 0;
    void SetID(int id) override { _id = id; }
    int Id() const override { return _id; }
    // Zero stands for "no own score", so a record with bscore:0 also gets the default passed in.
    float GetScore(float fDefScore) const override { return fScore == 0 ? fDefScore : fScore; }
    void UpdateCdPos() override { ++cdMoves; }
    void onLoadData() override {
        BaseObject::onLoadData();
        // Without bscore the chapter's fCoinsScore is taken. If that is 5, fScore becomes 5 and
        // GetScore(2) returns 5; the argument counts only when both are zero.
        fScore = GetFloat("bscore", GetMgr() ? GetMgr()->Cfg()->fCoinsScore : 0);
    }
    int cdMoves = 0;
};

class Helper : public BaseObject {
public:
    BP_TYPE_NAME("Helper")
    std::vector<bool> hides;
    void doHide(bool isBuf) override { hides.push_back(isBuf); }
};

class Teleport : public BaseObject {
public:
    BP_TYPE_NAME("Teleport")
    int myId = 0;
    void SetID(int id) override { myId = id; }
};

// A plain piece that records its hooks.
class Stone : public BaseObject {
public:
    BP_TYPE_NAME("Stone")
    int touches = 0, dbTouches = 0;
    size_t objectsAtLoadEnd = 0;
    bool saveMe = true;
    // Logged before the base runs, so "touch s" stands ahead of anything the base's own forwarding
    // writes to KindLog.
    void onTouch() override {
        ++touches;
        KindLog::events.push_back("touch " + gameObject()->name());
        BaseObject::onTouch();
    }
    // Unlike onTouch, this does not pass the call to the base.
    void onDbTouch() override {
        ++dbTouches;
        KindLog::events.push_back("dbtouch " + gameObject()->name());
    }
    // Stores how many objects the chapter holds at the moment of the hook, so a test can tell
    // whether the others were already loaded. A missing chapter gives 0, but tsParent must not be
    // null.
    void onLoadEnd(engine::Transform* tsParent) override {
        objectsAtLoadEnd = GetMgr() ? GetMgr()->GetAllObj().size() : 0;
        KindLog::events.push_back("loadend " + gameObject()->name() + " under " +
                                  tsParent->gameObject()->name());
    }
    // With saveMe off the base is not called at all, so the object refuses to be saved without
    // writing its parameters first.
    bool onMakeData() override { return saveMe && BaseObject::onMakeData(); }
};

// A template's "type" must match the BP_TYPE_NAME of a kind registered here. This runs anew for
// each LevelFixture in the process, so repeated registration has to be acceptable.
inline void RegisterTestKinds() {
    using engine::ComponentRegistry;
    ComponentRegistry::Register<Ball>();
    ComponentRegistry::Register<Aim>();
    ComponentRegistry::Register<Bonus>();
    ComponentRegistry::Register<Helper>();
    ComponentRegistry::Register<Teleport>();
    ComponentRegistry::Register<Stone>();
}

// Templates of the test kinds; "obj/Wood" is missing on purpose and "obj/Block" lacks its
// component.
inline std::map<std::string, std::string> DefaultTemplates() {
    // Ball alone has a rigid body. Aim, Bonus and Teleport carry triggers that let it pass, Stone
    // carries a solid box, and Helper has no collider.
    return {
        {"obj/Ball", R"({"name":"Ball","components":[{"type":"Ball"},
            {"type":"Rigidbody2D","mass":1,"drag":0.5,"angularDrag":0.05,"gravityScale":1},
            {"type":"CircleCollider2D","radius":0.25}]})"},
        {"obj/Aim", R"({"name":"Aim","components":[{"type":"Aim"},
            {"type":"BoxCollider2D","size":[1,1],"isTrigger":true}]})"},
        {"obj/Stone",
         R"({"name":"Stone","components":[{"type":"Stone"},{"type":"BoxCollider2D","size":[1,1]}]})"},
        {"obj/Bonus", R"({"name":"Bonus","components":[{"type":"Bonus"},
            {"type":"CircleCollider2D","radius":0.3,"isTrigger":true}]})"},
        {"obj/Helper", R"({"name":"Helper","components":[{"type":"Helper"}]})"},
        {"obj/Teleport", R"({"name":"Teleport","components":[{"type":"Teleport"},
            {"type":"CircleCollider2D","radius":0.5,"isTrigger":true}]})"},
        {"obj/Block", R"({"name":"Block","components":[{"type":"BoxCollider2D"}]})"},
    };
}

// Feeds the primary pointer from the test, frame by frame, as the input system would.
class FeedInput : public engine::System {
public:
    struct Action {
        enum Kind { Press, Release, Move } kind;
        engine::Vec2 point; // screen pixels
    };
    // Each entry holds the actions of one frame, in order; an empty inner vector lets a frame pass
    // without input.
    std::deque<std::vector<Action>> frames;
    void OnInput() override {
        // Called even when nothing is queued, so that every frame begins a new input frame.
        engine::Input::BeginFrame();
        if (frames.empty()) return;
        for (auto& a : frames.front()) {
            if (a.kind == Action::Press)
                engine::Input::PressPointer(0, a.point);
            else if (a.kind == Action::Release)
                engine::Input::ReleasePointer(0, a.point);
            else
                engine::Input::MovePointer(a.point);
        }
        frames.pop_front();
    }
};


class LevelFixture : public ::testing::Test {
protected:
    LevelFixture() {
        engine::Clock::UseVirtual(true);
        libCommon::DelayEvent::ResetForTests();
        libCommon::MyTween::ResetForTests();
        KindLog::events.clear();
        engine::RegisterPhysicsComponents();
        RegisterLevelComponents();
        RegisterTestKinds();
        engine::PhysicsSystem::Install(application);
        input = std::make_shared<FeedInput>();
        application.AddSystem(input);
        // Errors are kept whole. Messages of any level that start with the note below lose that
        // prefix, leaving just the request's text in sent.
        previousSink = engine::Log::SetSink([this](engine::LogLevel level, const std::string& m) {
            if (level == engine::LogLevel::Error) errors.push_back(m);
            // Without a game server the game data drops its requests with this note.
            static const std::string dropped = "no game server, not sent: ";
            // Searching backwards from position 0 can match only at the start, which makes this a
            // plain prefix test.
            if (m.rfind(dropped, 0) == 0) sent.push_back(m.substr(dropped.size()));
        });

        templates = DefaultTemplates();
        BaseObject::SetTemplateSource([this](const std::string& name, auto answer) {
            // Recorded before the lookup, so names without a template are listed too.
            requests.push_back(name);
            std::shared_ptr<engine::Template> tpl;
            if (auto it = templates.find(name); it != templates.end())
                tpl = engine::Template::Parse(it->second, name);
            // The template was already looked up and parsed above, so only its delivery waits.
            // Changing templates after a request does not alter that answer. An unknown name is
            // answered with a null template in both ways.
            if (asyncTemplates && app)
                app->pendingTemplates.push_back([answer, tpl] { answer(tpl); });
            else
                answer(tpl);
        });

        auto camGo = engine::GameObject::Create("Main Camera");
        camGo->setTag("MainCamera");
        camGo->transform().setPosition({0, 0, -10});
        camera = camGo->AddComponent<engine::Camera>();
        camera->orthographicSize = 5;

        appGo = engine::GameObject::Create("GameApp");
        app = appGo->AddComponent<TestApp>();
        engine::GameObject::Create("Chapter", &appGo->transform());
        // The "Chapter" child must exist by now. chapter is filled in by this callback, and
        // LoadAndWait and Obj use it without a check.
        app->RegObj<Chapter>([this](engine::Ref<Chapter> c) { chapter = c; });
        gameData = engine::RefTo(GameData::Instance());
    }
    // The template source and the sink both capture this and must go before the members do.
    // Resetting the delayed events and tweens drops callbacks that may still point at this test's
    // objects.
    ~LevelFixture() override {
        BaseObject::SetTemplateSource(nullptr);
        engine::Log::SetSink(previousSink);
        libCommon::DelayEvent::ResetForTests();
        libCommon::MyTween::ResetForTests();
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            application.Frame();
    }
    // Frames covering `ms` of virtual time (each frame is 1/60 s).
    void RunMs(int ms) { Frames(static_cast<int>(std::ceil(ms * 60.0 / 1000.0))); }

    std::shared_ptr<ChapterCfg> MakeCfg(std::vector<ChapterData> records) {
        auto cfg = std::make_shared<ChapterCfg>();
        cfg->id = 1;
        cfg->dataSet = std::move(records);
        return cfg;
    }
    // Loads and waits (bounded) for the callback.
    bool LoadAndWait(const std::shared_ptr<ChapterCfg>& cfg, int maxFrames = 120) {
        bool done = false;
        chapter->Load(cfg, [&] { done = true; });
        // done is tested before each frame, so a load that finishes inside Load runs no frame.
        // With asyncTemplates one answer comes per frame, so a long record list may need a larger
        // maxFrames.
        for (int i = 0; i < maxFrames && !done; ++i)
            application.Frame();
        return done;
    }
    template <class T> engine::Ref<T> Obj(const std::string& name) {
        engine::GameObject* go = chapter->gameObject()->Find(name);
        return go ? go->GetComponent<T>() : engine::Ref<T>();
    }
    // Both fragments must occur in the same message; an empty b asks for a alone.
    bool ErrorMentions(const std::string& a, const std::string& b = "") const {
        for (auto& e : errors)
            if (e.find(a) != std::string::npos && (b.empty() || e.find(b) != std::string::npos)) return true;
        return false;
    }

    // Declared first and therefore destroyed last, after the references below that point into its
    // world.
    engine::Application application;
    std::shared_ptr<FeedInput> input;
    engine::Log::Sink previousSink;
    std::vector<std::string> errors;
    std::map<std::string, std::string> templates;
    std::vector<std::string> requests;
    // Set before a load to have the answers spread over frames; it is read at each request.
    bool asyncTemplates = false;
    engine::Ref<engine::Camera> camera;
    engine::Ref<engine::GameObject> appGo;
    engine::Ref<TestApp> app;
    engine::Ref<Chapter> chapter;
    engine::Ref<GameData> gameData;
    std::vector<std::string> sent;
};

} // namespace leveltest
