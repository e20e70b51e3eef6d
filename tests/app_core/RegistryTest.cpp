/*
 * Checks how BaseApp registers managers and finds them again by class. RegObj takes a child of the
 * right name if there is one, otherwise asks LoadObj for a template, and makes an empty object
 * when the loader brings none. It then adds the component, files it under its type name for Get,
 * and calls back. TestApp holds the loader's answers until a test runs them, which makes the time
 * in between visible. AppFixture collects error log lines so failures can be checked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "src/app/BaseApp.h"
#include "src/level/GameMgr.h"

namespace {

// Notes each path asked for and queues the answer. Just the path FromTemplate yields an object;
// the others answer with an empty reference, which sends BaseApp down the empty-object route.
class TestApp : public BaseApp {
public:
    BP_TYPE_NAME("TestApp")
    // Template loads answer only when the test says so, as a real loader answers on a later frame.
    std::vector<std::function<void()>> pendingLoads;
    std::vector<std::string> requested;

protected:
    void LoadObj(const std::string& path, engine::Transform* tsParent,
                 std::function<void(engine::Ref<engine::GameObject>)> onLoaded) override {
        requested.push_back(path);
        if (path == "FromTemplate") {
            // The "template" carries the manager's object with a child, so the test can tell it apart.
            auto go = engine::GameObject::Create(path, tsParent);
            engine::GameObject::Create("fromTemplateChild", &go->transform());
            pendingLoads.push_back([onLoaded, go] { onLoaded(go); });
            return;
        }
        pendingLoads.push_back([onLoaded] { onLoaded({}); });
    }
};

// These classes add nothing but a type name. That name is the registry key and also the default
// name of the child or template looked for, so the strings in the tests must match it.
class Chapter : public GameMgr {
public:
    BP_TYPE_NAME("Chapter")
};
class FromTemplate : public GameMgr {
public:
    BP_TYPE_NAME("FromTemplate")
};
class OtherMgr : public BaseMgr {
public:
    BP_TYPE_NAME("OtherMgr")
};

struct AppFixture : ::testing::Test {
    AppFixture() {
        engine::Clock::UseVirtual(true);
        previous = engine::Log::SetSink([this](engine::LogLevel l, const std::string& m) {
            if (l == engine::LogLevel::Error) errors.push_back(m);
        });
        root = engine::GameObject::Create("GameApp");
        app = root->AddComponent<TestApp>();
    }
    // The sink writes into this fixture's errors, so the old one has to be back before the members
    // are destroyed.
    ~AppFixture() override { engine::Log::SetSink(previous); }

    // Declared first so that it exists before the constructor creates objects and is destroyed
    // after the references to them.
    engine::Application application;
    engine::Log::Sink previous;
    std::vector<std::string> errors;
    engine::Ref<engine::GameObject> root;
    engine::Ref<TestApp> app;
};

TEST_F(AppFixture, RegistersAChildBeforeReturningAndFindsItByClass) {
    // The object's name must equal the class's type name, since RegObj is given no other name to
    // look for.
    auto child = engine::GameObject::Create("Chapter", &root->transform());
    engine::Ref<Chapter> delivered;
    app->RegObj<Chapter>([&](engine::Ref<Chapter> c) { delivered = c; });

    ASSERT_TRUE(delivered) << "registration of an existing child completes within the call";
    EXPECT_EQ(delivered->gameObject(), child.Get()) << "the component is added to the child found";
    EXPECT_TRUE(app->requested.empty()) << "no template is asked for";
    EXPECT_EQ(app->Get<Chapter>().Get(), delivered.Get());
    EXPECT_EQ(delivered->_App.Get(), app.Get()) << "SetMgr hands the manager its application";
    EXPECT_FALSE(app->Get<OtherMgr>()) << "a class never registered gives none";
}

TEST_F(AppFixture, TemplateOrEmptyObjectWhenThereIsNoChild) {
    auto parent = engine::GameObject::Create("Holder");
    int calls = 0;
    // An empty name falls back to the type name, so the loader is asked for Chapter, as the
    // requested list below shows.
    app->RegObj<Chapter>([&](engine::Ref<Chapter>) { ++calls; }, "", &parent->transform());
    app->RegObj<FromTemplate>([&](engine::Ref<FromTemplate>) { ++calls; });
    EXPECT_EQ(calls, 0) << "waits for the loader";
    EXPECT_FALSE(app->Get<Chapter>());
    ASSERT_EQ(app->requested, (std::vector<std::string>{"Chapter", "FromTemplate"}));

    // The first answer brings nothing, so Chapter gets a new empty object under Holder. The second
    // brings the template's instance, which is used as it is.
    for (auto& answer : app->pendingLoads)
        answer();
    EXPECT_EQ(calls, 2);

    auto chapter = app->Get<Chapter>();
    ASSERT_TRUE(chapter);
    auto* made = chapter->gameObject();
    EXPECT_EQ(made->name(), "Chapter");
    EXPECT_EQ(made->parent(), parent.Get()) << "made under the parent named by the caller";
    EXPECT_EQ(made->transform().localPosition(), engine::Vec3(0, 0, 0));
    EXPECT_EQ(made->transform().localScale(), engine::Vec3(1, 1, 1));

    auto tmpl = app->Get<FromTemplate>();
    ASSERT_TRUE(tmpl);
    EXPECT_NE(tmpl->gameObject()->Find("fromTemplateChild"), nullptr) << "the template's instance is used";
}

TEST_F(AppFixture, AddMgrReplacesAndAWrongClassReadsAsNone) {
    auto a = engine::GameObject::Create("a")->AddComponent<OtherMgr>();
    auto b = engine::GameObject::Create("b")->AddComponent<OtherMgr>();
    // The key is a plain string that AddMgr does not tie to the manager's class. A second entry
    // under the same key replaces the first, and Get checks the class when reading.
    app->AddMgr("OtherMgr", a);
    app->AddMgr("OtherMgr", b);
    EXPECT_EQ(app->Get<OtherMgr>().Get(), b.Get());

    app->AddMgr("Chapter", a); // an entry of another class under Chapter's key
    EXPECT_FALSE(app->Get<Chapter>());
}

TEST_F(AppFixture, NoComponentLogsAndDoesNotFinish) {
    auto parent = engine::GameObject::Create("Holder");
    bool finished = false;
    // The name Lost replaces the type name here, and the error message below carries it.
    app->RegObj<Chapter>([&](engine::Ref<Chapter>) { finished = true; }, "Lost", &parent->transform());
    engine::DestroyImmediate(parent.Get()); // the parent goes before the loader answers
    for (auto& answer : app->pendingLoads)
        answer();

    // On this failure the callback is not called at all, so a caller sees it only through the log
    // and an empty Get.
    EXPECT_FALSE(finished);
    EXPECT_FALSE(app->Get<Chapter>());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "com is null RegObj:Lost");
}

class PlainApp : public BaseApp {
public:
    BP_TYPE_NAME("PlainApp")
};

TEST_F(AppFixture, WithoutALoaderTheManagerGetsAnEmptyObjectAtOnce) {
    // PlainApp keeps the base LoadObj, so there is no later frame to wait for and RegObj finishes
    // within the call. With no parent named, the object goes under the application's own.
    auto plain = engine::GameObject::Create("Other")->AddComponent<PlainApp>();
    engine::Ref<Chapter> got;
    plain->RegObj<Chapter>([&](engine::Ref<Chapter> c) { got = c; });
    ASSERT_TRUE(got);
    EXPECT_EQ(got->gameObject()->parent(), plain->gameObject());
    EXPECT_EQ(got->gameObject()->name(), "Chapter");
    EXPECT_EQ(got->_Loader, nullptr);
}

TEST_F(AppFixture, BaseHasNoWindowsToOpen) {
    // The base class reports failure to the caller and also logs one error naming the window.
    EXPECT_FALSE(app->OpenUI("UISucess", 0.5f));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("UISucess"), std::string::npos);
}

} // namespace
