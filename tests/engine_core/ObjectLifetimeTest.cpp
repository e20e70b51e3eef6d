/*
 * Pins down when destruction takes effect and what references, delayed callbacks and routines see
 * afterwards. Each test builds a Headless first, which resets the virtual clock and the shared
 * journal, then creates objects and steps whole frames. Durations are expressed as frame counts. A
 * Ref is tested before and after a frame to show on which side of the frame's end the object went.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/core/Routine.h"

using namespace engine;

namespace {
struct SelfDestroyer : Behaviour {
    BP_TYPE_NAME("SelfDestroyer")
    void Update() override {
        DestroyImmediate(gameObject());
        ++calls; // the object's memory is kept to the end of the frame
    }
    int calls = 0;
};

struct Marker : Behaviour {
    BP_TYPE_NAME("Marker")
    std::vector<std::string>* out = nullptr;
    // out has to be set before the first frame runs LateUpdate, since it is dereferenced without a
    // test.
    void LateUpdate() override { out->push_back("late"); }
};
} // namespace

TEST(Ref, TestsFalseAfterDestroyAtEndOfFrameNotBefore) {
    Headless h;
    Ref<GameObject> go = GameObject::Create("a");
    Ref<Recorder> rec = go->AddComponent<Recorder>();
    Destroy(go);
    EXPECT_TRUE(go) << "destruction waits for the end of the frame";
    h.Frames(1);
    EXPECT_FALSE(go);
    EXPECT_FALSE(rec);
    EXPECT_EQ(go.Get(), nullptr);
}

TEST(Ref, DestroyTakesChildrenAndCallsOnDestroyOnce) {
    Headless h;
    auto parent = GameObject::Create("p");
    auto child = GameObject::Create("c", &parent->transform());
    child->AddComponent<Recorder>();
    parent->AddComponent<Recorder>();
    Destroy(parent);
    Destroy(parent); // twice on purpose
    Destroy(child);
    h.Frames(2);
    EXPECT_FALSE(child);
    int destroys = 0;
    // find yields npos when the text is absent, so each entry adds 0 or 1; two Recorders destroyed
    // once each give 2, however often Destroy was called.
    for (auto& e : Recorder::Journal()) destroys += e.find("OnDestroy") != std::string::npos;
    EXPECT_EQ(destroys, 2);
}

TEST(Ref, DelayedDestroyWaitsItsTime) {
    Headless h;
    auto go = GameObject::Create("a");
    Destroy(go, 100); // ms of frame time: 6 frames of 1/60 s
    h.Frames(5);
    EXPECT_TRUE(go);
    h.Frames(1);
    EXPECT_FALSE(go);
}

TEST(Ref, DestroyImmediateIsAtOnceAndSafeInsideUpdate) {
    Headless h;
    auto go = GameObject::Create("a");
    auto sd = go->AddComponent<SelfDestroyer>();
    auto other = GameObject::Create("b")->AddComponent<Recorder>();
    h.Frames(1);
    EXPECT_FALSE(go);
    EXPECT_FALSE(sd);
    h.Frames(2);
    // One frame plus two more: other misses no Update although an object created earlier vanished
    // in the middle of that pass.
    EXPECT_EQ(other->updates, 3);
}

TEST(Ref, CallbackAfterOwnerDestroyedSeesFalseRef) {
    Headless h;
    auto go = GameObject::Create("a");
    auto rec = go->AddComponent<Recorder>();
    int ran = 0, acted = 0;
    Ref<Recorder> guard = rec;
    // The lambda holds its own copy of the Ref; that copy does not keep the component alive, so
    // the test inside it turns false.
    auto later = [guard, &ran, &acted] {
        ++ran;
        if (!guard) return;
        ++acted;
        guard->speed = 0;
    };
    Destroy(go);
    h.Frames(1);
    later();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(acted, 0);
}

TEST(Routine, RunsEachFrameUntilDoneAndStopsWithItsOwner) {
    Headless h;
    auto go = GameObject::Create("owner");
    int steps = 0;
    // steps reaches 3 in the third frame; Done ends the routine there, so frames four and five
    // leave the count alone.
    auto r = Routine::Start(go, [&] { return ++steps == 3 ? RoutineWait::Done : RoutineWait::NextFrame; });
    h.Frames(5);
    EXPECT_EQ(steps, 3);
    EXPECT_TRUE(r->done());

    int other = 0;
    auto r2 = Routine::Start(go, [&] { ++other; return RoutineWait::NextFrame; });
    h.Frames(2);
    Destroy(go);
    h.Frames(3);
    EXPECT_EQ(other, 3) << "the frame of the Destroy still runs the routine, then it stops";
    EXPECT_TRUE(r2->done());
}

TEST(Routine, EndOfFrameAndFixedStepWaits) {
    Headless h;
    auto go = GameObject::Create("owner");
    std::vector<std::string> seen;
    go->AddComponent<Marker>()->out = &seen;
    Routine::Start(go, [&] { seen.push_back("end"); return RoutineWait::Done; }, RoutineWait::EndOfFrame);
    h.Frames(2); // Start is flushed in the first frame, so LateUpdate runs in both frames
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], "late");
    EXPECT_EQ(seen[1], "end");

    int fixed = 0;
    Routine::Start(go, [&] { ++fixed; return RoutineWait::FixedStep; }, RoutineWait::FixedStep);
    h.Frames(60); // one second = 50 physics steps
    EXPECT_EQ(fixed, 50);
}
