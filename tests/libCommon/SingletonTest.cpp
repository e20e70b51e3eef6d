/*
 * Checks how singleton components are found, created and lost. Instance first looks for an active
 * object named after the type that carries the component, and otherwise creates a new object. An
 * object created through MySingleinst goes to the persistent scene and survives scene changes,
 * while one from MySingleinstNoDontDestry stays in the active scene and goes with it. The tests
 * need a running Application, a scene loader and frames to carry out scene changes.
 */
#include <memory>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "src/libCommon/MySingleinst.h"
#include "src/libCommon/MySingleinstNoDontDestry.h"
#include "tests/libCommon/LibCommonTest.h"

namespace {

class PersistMgr : public libCommon::MySingleinst<PersistMgr> {
public:
    BP_TYPE_NAME("PersistMgr")
    void Awake() override {
        ++awakes;
        // Asks for the instance while it is still being created. The answer must be this object,
        // or the call would go on to make another one.
        foundSelfInAwake = Instance() == this;
    }
    int awakes = 0;
    bool foundSelfInAwake = false;
};

class PlainMgr : public libCommon::MySingleinst<PlainMgr> {
public:
    BP_TYPE_NAME("PlainMgr")
};

class SceneMgr : public libCommon::MySingleinstNoDontDestry<SceneMgr> {
public:
    BP_TYPE_NAME("SceneMgr")
};

} // namespace

namespace testmgr {
// Sits in a namespace, with a dotted type name, to show that the object takes the whole name.
class ResManager : public libCommon::MySingleinst<ResManager> {
public:
    BP_TYPE_NAME("testmgr.ResManager")
};
} // namespace testmgr

namespace {

class SingletonTest : public LibCommonTest {
protected:
    void SetUp() override {
        LibCommonTest::SetUp();
        // This loader adds no objects, so what a test finds after a scene change was carried over
        // or created by the test itself.
        engine::SceneManager::SetLoader([](const std::string&, engine::Scene&) { return true; });
        app = std::make_unique<engine::Application>();
    }
    void TearDown() override {
        app.reset();
        engine::SceneManager::SetLoader(nullptr);
        LibCommonTest::TearDown();
    }
    // LoadScene is a request that is carried out by the application's frames, so callers can look
    // at the new scene when this returns.
    void ChangeScene(const std::string& name) {
        engine::SceneManager::LoadScene(name);
        app->Frame();
        app->Frame();
    }
    // Counts root objects in all loaded scenes, the persistent one included. Inactive objects
    // count too; those already marked as destroyed do not.
    int CountNamed(const std::string& name) {
        int n = 0;
        for (engine::Scene* s : app->loadedScenes())
            for (auto& r : s->roots())
                if (r->name() == name && !r->IsDestroyed()) ++n;
        return n;
    }
    static bool InScene(engine::Component* c, engine::Scene& s) {
        return c && c->gameObject()->scene() == &s;
    }

    std::unique_ptr<engine::Application> app;
};

TEST_F(SingletonTest, FirstAccessCreatesAnObjectNamedAfterTheType) {
    PersistMgr* mgr = PersistMgr::Instance();
    ASSERT_NE(mgr, nullptr);
    EXPECT_EQ(mgr->gameObject()->name(), "PersistMgr");
    EXPECT_EQ(CountNamed("PersistMgr"), 1);
    EXPECT_EQ(PersistMgr::Instance(), mgr);
    EXPECT_EQ(PersistMgr::GetInstance(), mgr);
    EXPECT_EQ(CountNamed("PersistMgr"), 1);
    EXPECT_EQ(mgr->awakes, 1);
    EXPECT_TRUE(mgr->foundSelfInAwake) << "Awake runs with the instance already in place";

    testmgr::ResManager* res = testmgr::ResManager::Instance();
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(res->gameObject()->name(), "testmgr.ResManager");
}

TEST_F(SingletonTest, CreatedPersistentInstanceSurvivesSceneChanges) {
    // Held as a Ref, which would turn false if a scene change destroyed the object; a raw pointer
    // could not show that.
    engine::Ref<PersistMgr> mgr = engine::RefTo(PersistMgr::Instance());
    EXPECT_TRUE(InScene(mgr.Get(), app->persistentScene()));
    ChangeScene("GameMain");
    ChangeScene("GameScene");
    ASSERT_TRUE(mgr);
    EXPECT_EQ(PersistMgr::Instance(), mgr.Get());
    EXPECT_EQ(mgr->awakes, 1);
    EXPECT_EQ(CountNamed("PersistMgr"), 1);
}

TEST_F(SingletonTest, ExistingObjectWithTheComponentIsTakenAndNotMadePersistent) {
    auto placed = engine::GameObject::Create("PlainMgr");
    // Placed before the first call to Instance, so the lookup finds it by name. It stays in the
    // active scene, since being found does not move it.
    engine::Ref<PlainMgr> placedMgr = placed->AddComponent<PlainMgr>();
    EXPECT_EQ(PlainMgr::Instance(), placedMgr.Get());
    EXPECT_EQ(CountNamed("PlainMgr"), 1);
    EXPECT_TRUE(InScene(placedMgr.Get(), app->activeScene()));

    ChangeScene("GameMain");
    EXPECT_FALSE(placedMgr) << "it lived only as long as its scene object";
    PlainMgr* fresh = PlainMgr::Instance();
    ASSERT_NE(fresh, nullptr);
    // The replacement was made by Instance itself, and so it is persistent where the placed one
    // was not.
    EXPECT_TRUE(InScene(fresh, app->persistentScene()));
}

TEST_F(SingletonTest, ExistingObjectWithoutTheComponentGetsASecondOne) {
    // The name matches but the component is missing. The lookup leaves this object as it is and
    // creates another of the same name.
    auto bare = engine::GameObject::Create("PersistMgr");
    PersistMgr* mgr = PersistMgr::Instance();
    ASSERT_NE(mgr, nullptr);
    EXPECT_NE(mgr->gameObject(), bare.Get());
    EXPECT_FALSE(bare->GetComponent<PersistMgr>());
    EXPECT_EQ(CountNamed("PersistMgr"), 2);
    EXPECT_TRUE(mgr->foundSelfInAwake) << "Awake asking for the instance must not find the bare object";
    EXPECT_EQ(PersistMgr::Instance(), mgr);
}

TEST_F(SingletonTest, InactiveObjectOfTheNameIsNotFound) {
    auto hidden = engine::GameObject::Create("PlainMgr");
    engine::Ref<PlainMgr> hiddenMgr = hidden->AddComponent<PlainMgr>();
    // The lookup by name passes over inactive objects, so a second PlainMgr appears beside the
    // hidden one.
    hidden->SetActive(false);
    PlainMgr* mgr = PlainMgr::Instance();
    EXPECT_NE(mgr, hiddenMgr.Get());
    EXPECT_EQ(CountNamed("PlainMgr"), 2);
}

TEST_F(SingletonTest, SceneBoundInstanceIsReplacedAfterItsSceneGoes) {
    SceneMgr* first = SceneMgr::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject()->name(), "SceneMgr");
    EXPECT_TRUE(InScene(first, app->activeScene()));
    EXPECT_EQ(SceneMgr::Instance(), first);
    engine::Ref<SceneMgr> firstRef = engine::RefTo(first);
    // Read while the object is alive. After the scene change the old pointer may not be used, and
    // a new object could even have the same address, so ids are compared.
    const uint64_t firstId = first->instanceId();

    ChangeScene("GameLoader");
    EXPECT_FALSE(firstRef);
    SceneMgr* second = SceneMgr::Instance();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->instanceId(), firstId);
    EXPECT_TRUE(InScene(second, app->activeScene()));
    EXPECT_EQ(CountNamed("SceneMgr"), 1);
}

// Uses the base fixture directly because it creates no Application. Instance then has no scene to
// put an object in, so it returns null and logs the type's name.
TEST_F(LibCommonTest, SingletonWithoutAnApplicationIsNullAndLogged) {
    EXPECT_EQ(PersistMgr::Instance(), nullptr);
    EXPECT_TRUE(LoggedError("PersistMgr"));
}

} // namespace
