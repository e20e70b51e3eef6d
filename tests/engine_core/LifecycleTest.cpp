/*
 * Drives small scenes frame by frame and checks which callbacks run, in what order and in which
 * frame. Recorder components append entries such as "a.Update" to one journal shared by all of
 * them, and the tests compare it whole, filtered or from a cleared start. Each test constructs
 * Headless before it creates objects, then advances time with Frames. Time is virtual, which makes
 * the number of fixed steps in a given frame predictable.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {
// Creates its child from inside Update, while the frame is running. The reference doubles as the
// guard that keeps later updates from creating another.
struct Spawner : Behaviour {
    BP_TYPE_NAME("Spawner")
    void Update() override {
        if (!spawned) spawned = GameObject::Create("child")->AddComponent<Recorder>();
    }
    Ref<Recorder> spawned;
};

// Has work in one phase only: the loops stop calling it in the others.
struct LateOnly : Behaviour {
    BP_TYPE_NAME("LateOnly")
    void LateUpdate() override { Recorder::Journal().push_back(gameObject()->name() + ".LateUpdate"); }
};
} // namespace

namespace {
// Drops entries that contain the text anywhere, so "Update" also removes LateUpdate and
// FixedUpdate entries.
std::vector<std::string> Without(const std::string& skip) {
    std::vector<std::string> out;
    for (auto& e : Recorder::Journal())
        if (e.find(skip) == std::string::npos) out.push_back(e);
    return out;
}
} // namespace

TEST(Lifecycle, FrameOrderOfOneObject) {
    Headless h;
    GameObject::Create("a")->AddComponent<Recorder>();
    h.Frames(2);
    // 1/60 s frames against 0.02 s steps: the first frame has no step, the second has one.
    std::vector<std::string> expected = {"a.Awake",       "a.OnEnable", "a.Start",  "a.Update",
                                         "a.LateUpdate",  "a.FixedUpdate", "a.Update", "a.LateUpdate"};
    // The whole journal is compared, so an extra or repeated callback fails as surely as a missing
    // one.
    EXPECT_EQ(Recorder::Journal(), expected);
}

TEST(Lifecycle, BehaviourWithOnePhaseKeepsItsPlaceInItAfterLeavingTheOthers) {
    Headless h;
    GameObject::Create("a")->AddComponent<Recorder>();
    auto b = GameObject::Create("b")->AddComponent<LateOnly>();
    GameObject::Create("c")->AddComponent<Recorder>();
    h.Frames(3);
    // An object with work in one phase still counts once as live, the same as one that runs in all
    // three.
    EXPECT_EQ(h.app.liveBehaviourCount(), 3u);
    Recorder::Journal().clear();
    h.Frames(1); // the fourth frame has one step
    const std::vector<std::string> inOrder = {"a.FixedUpdate", "c.FixedUpdate", "a.Update",     "c.Update",
                                              "a.LateUpdate",  "b.LateUpdate",  "c.LateUpdate"};
    EXPECT_EQ(Recorder::Journal(), inOrder);

    // Switched off and on again it comes last, in the one phase it has.
    b->setEnabled(false);
    // The count drops as soon as the behaviour is disabled, with no frame in between.
    EXPECT_EQ(h.app.liveBehaviourCount(), 2u);
    b->setEnabled(true);
    EXPECT_EQ(h.app.liveBehaviourCount(), 3u);
    Recorder::Journal().clear();
    h.Frames(1); // the fifth frame has one step too
    const std::vector<std::string> reordered = {"a.FixedUpdate", "c.FixedUpdate", "a.Update",    "c.Update",
                                                "a.LateUpdate",  "c.LateUpdate",  "b.LateUpdate"};
    EXPECT_EQ(Recorder::Journal(), reordered);
}

// Sixty frames of 1/60 s make one second, which holds 1 / 0.02 = 50 fixed steps.
TEST(Lifecycle, FixedStepsFollowTheVirtualClock) {
    Headless h;
    auto rec = GameObject::Create("a")->AddComponent<Recorder>();
    h.Frames(60);
    int fixed = 0;
    for (auto& e : Recorder::Journal()) fixed += e == "a.FixedUpdate";
    EXPECT_EQ(fixed, 50);
    EXPECT_EQ(rec->updates, 60);
    EXPECT_NEAR(Time::time(), 1.0, 1e-5);
    // The UTC clock moves with the frames and not with real time, so the second comes out as
    // exactly 1000 ms.
    EXPECT_EQ(Clock::UtcMillis(), Clock::kVirtualEpochMs + 1000);
}

TEST(Lifecycle, InactiveObjectsGetNothingUntilActivated) {
    Headless h;
    auto parent = GameObject::Create("p");
    // The parent is switched off before the child exists, so the child is never active in the
    // hierarchy and even its Awake is held back. Its own flag stays on, as activeSelf shows.
    parent->SetActive(false);
    auto child = GameObject::Create("c", &parent->transform());
    child->AddComponent<Recorder>();
    h.Frames(3);
    EXPECT_TRUE(Recorder::Journal().empty());
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());

    parent->SetActive(true);
    // Awake and OnEnable run inside SetActive itself; no frame has passed since the call.
    EXPECT_EQ(Recorder::Journal(), (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    h.Frames(1);
    parent->SetActive(false);
    EXPECT_EQ(Recorder::Journal().back(), "c.OnDisable");
}

TEST(Lifecycle, DisabledComponentSkipsFrameCallsAndStartWaitsForEnable) {
    Headless h;
    auto rec = GameObject::Create("a")->AddComponent<Recorder>();
    rec->setEnabled(false);
    h.Frames(3);
    // OnEnable is here because the component was live before it was disabled. Start is missing
    // because no frame ran while it was enabled.
    EXPECT_EQ(Without("Awake"), (std::vector<std::string>{"a.OnEnable", "a.OnDisable"}));
    rec->setEnabled(true);
    h.Frames(1);
    EXPECT_EQ(rec->updates, 1);
    // Entries 0 to 2 are Awake, OnEnable and OnDisable from before, so the second enabling begins
    // at index 3. Start follows it in the next frame.
    EXPECT_EQ(Recorder::Journal()[3], "a.OnEnable");
    EXPECT_EQ(Recorder::Journal()[4], "a.Start");
}

TEST(Lifecycle, ObjectCreatedDuringUpdateStartsNextFrame) {
    Headless h;
    auto sp = GameObject::Create("s")->AddComponent<Spawner>();
    h.Frames(1);
    ASSERT_TRUE(sp->spawned);
    EXPECT_EQ(sp->spawned->updates, 0);
    // The child wakes within the frame that creates it, but Start and the update calls wait for
    // the next one.
    EXPECT_EQ(Without("s."), (std::vector<std::string>{"child.Awake", "child.OnEnable"}));
    h.Frames(1);
    EXPECT_EQ(sp->spawned->updates, 1);
}

TEST(Lifecycle, DestroyCallsOnDisableThenOnDestroy) {
    Headless h;
    auto go = GameObject::Create("a");
    go->AddComponent<Recorder>();
    h.Frames(1);
    Recorder::Journal().clear();
    Destroy(go);
    h.Frames(1);
    // Frame callbacks are filtered out, so the check is only about the order of the two teardown
    // calls.
    auto j = Without("Update");
    EXPECT_EQ(j, (std::vector<std::string>{"a.OnDisable", "a.OnDestroy"}));
}

TEST(Scenes, LoadAtEndOfFrameKeepsPersistentObjects) {
    Headless h;
    int loads = 0;
    // The loader fills the scene it is handed, and the counter shows exactly when it is called.
    SceneManager::SetLoader([&](const std::string& name, Scene& into) {
        ++loads;
        auto go = GameObject::CreateDetached("from-" + name);
        into.AddRoot(go);
        return true;
    });
    auto keep = GameObject::Create("keep");
    auto keepRec = keep->AddComponent<Recorder>();
    // The value marks this instance, so finding 42 after the load shows that the component
    // survived and was not made anew.
    keepRec->speed = 42;
    DontDestroyOnLoad(keep.Get());
    auto drop = GameObject::Create("drop");

    SceneManager::LoadScene("Next");
    EXPECT_EQ(loads, 0) << "a load waits for the end of the frame";
    h.Frames(1);
    EXPECT_EQ(loads, 1);
    // A reference to a destroyed object tests false, which is how the object that was not marked
    // persistent is seen to be gone.
    EXPECT_FALSE(drop);
    ASSERT_TRUE(keepRec);
    EXPECT_EQ(keepRec->speed, 42);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Next");
    EXPECT_NE(GameObject::FindByPath("from-Next"), nullptr);
    EXPECT_NE(GameObject::FindByPath("keep"), nullptr);
    // The loader outlives the test unless it is reset, and it captures the local loads by
    // reference.
    SceneManager::SetLoader(nullptr);
}
