/*
 * Drives a default loading screen frame by frame and checks when its steps run, how its bar fills
 * and when the owner hears codes 0 and 1. Steps are registered first, Start then calls Init, and
 * the test runs frames itself, so each expectation is an exact frame number or a narrow range.
 * Screen records both sides of this in ranAt and finishes, using the harness's frame counter as
 * the time. No packaged content is needed, as the screen comes from CreateDefault.
 */
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "LoadingHarness.h"
#include "engine/anim/Animation.h"
#include "engine/ui/Image.h"

using engine::Ref;

namespace {

// A plain loading screen under the canvas, with the owner's side recorded: which step ran in
// which frame and when the completion came with which code. Frame numbers count the frames run
// since Init: a call made inside Init is frame 0, one made during the k-th frame after it is k.
struct Screen : LoadingHarness {
    // Base classes are built before members, so the canvas and the component registrations are in
    // place when this runs.
    Ref<Loading> lo = Loading::CreateDefault(&canvas->transform());
    std::map<int, int> ranAt;                 // step frame id → frame it ran in
    std::vector<std::pair<int, int>> finishes; // (code, frame)

    // A counted step holds back the hiding until addStep is called for it. With completeAtOnce the
    // step does that itself; without it, a counted step stays open.
    void Step(int id, bool counted, bool completeAtOnce = false) {
        lo->addEvent(
            id,
            [this, id, completeAtOnce](Loading* l) {
                ranAt[id] = frames;
                if (completeAtOnce) l->addStep();
            },
            counted);
    }
    void Start(int n) {
        lo->Init(n, [this](int code) { finishes.emplace_back(code, frames); });
    }
    // Frame numbers start at 0, so -1 can only mean that the code has not come. The first match is
    // returned; a repeated code shows only in the size of finishes.
    int FinishFrame(int code) const {
        for (auto& [c, f] : finishes)
            if (c == code) return f;
        return -1;
    }
    float Fill() const { return lo->gameObject()->Find("Prog")->GetComponent<engine::Image>()->fillAmount(); }
};

TEST(Loading, StepsStartOnTheirFramesAndTheBarFillsByEqualShares) {
    Screen r;
    r.Step(0, false);
    r.Step(5, true, true);
    r.Step(10, true, true);
    r.Step(15, true, true);
    r.Start(20);
    EXPECT_EQ(r.ranAt.count(0), 1u) << "frame 0's step runs inside Init";
    // Init has already done frame 0, so one share of 20, or 0.05, is filled before any Frame call.
    EXPECT_NEAR(r.Fill(), 1.0f / 20, 1e-6f);
    for (int k = 1; k < 20; ++k) {
        r.Frame();
        // After frame 4 the bar stands at 5/20 = 0.25. Frame 19 is left to the exact check below,
        // because the full bar must be 1.0f itself and not a rounded sum.
        if (k < 19) {
            EXPECT_NEAR(r.Fill(), (k + 1) / 20.0f, 1e-5f) << "after frame " << k;
        }
    }
    EXPECT_EQ(r.Fill(), 1.0f) << "full after the last frame";
    EXPECT_EQ(r.ranAt, (std::map<int, int>{{0, 0}, {5, 5}, {10, 10}, {15, 15}}));
    EXPECT_TRUE(r.finishes.empty()) << "the frame run itself is not over before frame 20";
    r.Frame();
    EXPECT_EQ(r.FinishFrame(0), 20);
    EXPECT_TRUE(r.errors.empty());
}

TEST(Loading, HidesWhenTheLastOfTheCompletionsArrives) {
    struct Case {
        const char* what;
        int doneAt[3]; // frame in which the steps of frames 5, 10 and 15 call addStep
        int hideAt;
    };
    const Case cases[] = {
        {"all early: right after the frame run", {5, 10, 15}, 20},
        {"one at 12, two after frame 19", {12, 25, 31}, 31},
        {"the last in frame 19 still waits for the run", {6, 12, 19}, 20},
        {"out of order", {40, 11, 16}, 40},
    };
    // The expected frame is the later of 20 and the last completion: {12, 25, 31} gives 31, while
    // {6, 12, 19} gives 20.
    for (const Case& c : cases) {
        Screen r;
        std::vector<Loading*> owners(3, nullptr);
        const int ids[3] = {5, 10, 15};
        for (int i = 0; i < 3; ++i)
            r.lo->addEvent(ids[i], [&owners, i](Loading* l) { owners[i] = l; }, true);
        r.Start(20);
        for (int f = 1; f <= 60; ++f) {
            r.Frame();
            // Completions are delivered after the frame has run, so a step of frame 5 can be
            // completed in frame 5: its owner pointer is already set.
            for (int i = 0; i < 3; ++i)
                if (c.doneAt[i] == f) {
                    ASSERT_NE(owners[i], nullptr) << c.what << ": step " << ids[i] << " has not run";
                    owners[i]->addStep();
                }
        }
        EXPECT_EQ(r.FinishFrame(0), c.hideAt) << c.what;
        EXPECT_EQ(r.Fill(), 1.0f) << c.what;
    }
}

TEST(Loading, AnUncountedStepRunsButIsNotWaitedFor) {
    Screen r;
    // This step never calls addStep; if it were waited for, code 0 would not come.
    r.Step(3, false);
    r.Step(8, true, true);
    r.Start(20);
    r.Frames(25);
    EXPECT_EQ(r.ranAt[3], 3);
    EXPECT_EQ(r.FinishFrame(0), 20);
}

TEST(Loading, ASecondRegistrationForAFrameReplacesTheFirst) {
    Screen r;
    bool firstRan = false, secondRan = false;
    r.lo->addEvent(5, [&](Loading*) { firstRan = true; }, true);
    r.lo->addEvent(5, [&](Loading*) { secondRan = true; }, false);
    r.Start(20);
    r.Frames(21);
    EXPECT_FALSE(firstRan);
    EXPECT_TRUE(secondRan);
    // The replaced step was counted, its replacement is not: nothing is waited for.
    EXPECT_EQ(r.FinishFrame(0), 20);
}

TEST(Loading, FinishGetsZeroAndNineHundredMillisecondsLaterOne) {
    Screen r;
    r.Start(20);
    r.Frames(20);
    ASSERT_EQ(r.FinishFrame(0), 20);
    auto anim = r.lo->gameObject()->GetComponent<engine::Animation>();
    EXPECT_TRUE(anim->IsPlaying("hide")) << "hiding plays the default clip";
    // 20 frames are a third of a second, well inside the 900 ms, so the screen is moving but still
    // active.
    r.Frames(20);
    EXPECT_GT(r.lo->gameObject()->transform().localPosition().y, 100.0f) << "the screen slides away";
    EXPECT_EQ(r.FinishFrame(1), -1);
    EXPECT_TRUE(r.lo->gameObject()->activeSelf());

    // 900 ms are 54 frames of 1/60 s.
    r.FramesUntil([&] { return r.FinishFrame(1) >= 0; }, 100);
    // One frame of slack on either side of 54 allows for rounding in the summed frame times.
    EXPECT_GE(r.FinishFrame(1) - r.FinishFrame(0), 53);
    EXPECT_LE(r.FinishFrame(1) - r.FinishFrame(0), 55);
    EXPECT_FALSE(r.lo->gameObject()->activeSelf()) << "gone: the root is switched off";
    ASSERT_TRUE(r.lo) << "the screen stays in the scene, inactive";
    EXPECT_EQ(r.lo->gameObject()->parent(), r.canvas.Get());
    // Long enough for a repeated completion to show up as a third entry.
    r.Frames(200);
    ASSERT_EQ(r.finishes.size(), 2u);
    EXPECT_EQ(r.finishes[0].first, 0);
    EXPECT_EQ(r.finishes[1].first, 1);
}

TEST(Loading, AStepThatNeverCompletesKeepsTheScreenUp) {
    Screen r;
    r.Step(5, true);
    r.Start(20);
    // 3600 further frames are a minute of virtual time; there is no timeout that hides the screen
    // with a step still open.
    r.Frames(20 + 3600);
    EXPECT_TRUE(r.finishes.empty());
    EXPECT_TRUE(r.lo->gameObject()->activeSelf());
    EXPECT_EQ(r.Fill(), 1.0f);
}

TEST(Loading, MisuseIsLoggedAndChangesNothing) {
    Screen r;
    r.lo->addStep(); // before Init: not a completion of this run
    EXPECT_TRUE(r.Logged("addStep before Init"));
    // A run of 20 has frames 0 to 19. Whether 25 fits is known only once Init brings the frame
    // count, so the log is checked after Start.
    r.Step(25, true); // outside a 20-frame run: never runs, never waited for
    r.Step(-1, true);
    r.Start(20);
    EXPECT_TRUE(r.Logged("outside the run"));
    r.Step(7, true); // after Init: not run
    EXPECT_TRUE(r.Logged("after Init"));
    r.lo->Init(5, [&](int) { ADD_FAILURE() << "a second Init replaced the first"; });
    EXPECT_TRUE(r.Logged("already started"));
    // Had one of the rejected steps been counted, code 0 would be missing at frame 20.
    r.Frames(21);
    EXPECT_TRUE(r.ranAt.empty());
    EXPECT_EQ(r.FinishFrame(0), 20);
    r.lo->addStep(); // a completion too many once hiding has begun
    // Hiding began at frame 20 and takes about 54 frames, so code 1 has come by frame 81; a
    // restarted hiding would add further entries.
    r.Frames(60);
    ASSERT_EQ(r.finishes.size(), 2u) << "hiding happens once";
    EXPECT_TRUE(r.Logged("after the screen began to hide"));
}

TEST(Loading, AStepThatThrowsIsLoggedAndTheRunGoesOn) {
    Screen r;
    r.lo->addEvent(4, [](Loading*) { throw std::runtime_error("step failed"); }, false);
    r.Step(6, true, true);
    r.Start(20);
    // The exception must stay inside the screen's own update: step 6 still runs and the finish is
    // not delayed.
    r.Frames(20);
    EXPECT_TRUE(r.Logged("step failed"));
    EXPECT_EQ(r.ranAt[6], 6);
    EXPECT_EQ(r.FinishFrame(0), 20);
}

TEST(Loading, AScreenDestroyedDuringTheRunStopsQuietly) {
    Screen r;
    r.Step(10, true, true);
    r.Start(20);
    // Stops before frame 10, so the registered step is still due when the screen is destroyed.
    r.Frames(7);
    engine::Destroy(r.lo->gameObject());
    r.Frames(60);
    // The test never resets this Ref; it turns false because its object is gone.
    EXPECT_FALSE(r.lo);
    EXPECT_TRUE(r.ranAt.empty());
    EXPECT_TRUE(r.finishes.empty());
}

TEST(Loading, ARunOfNoFramesHidesInsideInit) {
    // With nothing to run, code 0 comes from inside Init at frame 0. A negative count behaves like
    // zero but is logged as well.
    for (int n : {0, -3}) {
        Screen r;
        r.Start(n);
        EXPECT_EQ(r.FinishFrame(0), 0) << n;
        EXPECT_EQ(r.Logged("negative frame count"), n < 0) << n;
    }
}

} // namespace
