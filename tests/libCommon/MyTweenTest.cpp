/*
 * Checks value tweens driven by application frames. To calls the setter at once with the start
 * value, then MyTween::Update, run by the PlayPump component, steps the running tweens each frame
 * until the target is reached and the completion callback fires. A setter that returns false or
 * throws ends its tween without completion. The end of a tween also ends that frame's pass, so
 * tweens behind it in the list wait for the next frame.
 */
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "src/libCommon/DelayEvent.h"
#include "src/libCommon/MyTween.h"
#include "tests/libCommon/LibCommonTest.h"

using libCommon::MyTween;

namespace {

// Pumps delayed events, then tweens, once per frame, as the play scene's application object does.
class PlayPump : public engine::Behaviour {
public:
    BP_TYPE_NAME("PlayPump")
    void Update() override {
        // Delayed events go first, so a tween started by one of them is already in the list when
        // the tweens are stepped in the same frame.
        libCommon::DelayEvent::Update();
        MyTween::Update();
    }
};

class MyTweenTest : public LibCommonTest {
protected:
    void SetUp() override {
        LibCommonTest::SetUp();
        app = std::make_unique<engine::Application>();
        // The application must exist before this object, which is created in its scene and gets
        // its Update from its frames.
        engine::GameObject::Create("App")->AddComponent<PlayPump>();
    }
    void TearDown() override {
        app.reset();
        LibCommonTest::TearDown();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            app->Frame();
    }
    std::unique_ptr<engine::Application> app;
};

TEST_F(MyTweenTest, ZeroToOneOverHalfASecondEndsExactlyOnTime) {
    std::vector<float> values;
    int completions = 0;
    MyTween::To([&](float v) { values.push_back(v); }, 0.0f, 1.0f, 0.5f)->OnComplete([&] { ++completions; });
    ASSERT_EQ(values, std::vector<float>{0.0f}) << "the start value is set at once";

    Frames(29);
    ASSERT_EQ(values.size(), 30u);
    // Index 0 is the call made by To itself, so values[i] is the value after i frames; values[15]
    // is the one after 0.25 s.
    for (size_t i = 1; i < values.size(); ++i) {
        EXPECT_GT(values[i], values[i - 1]) << "frame " << i;
        EXPECT_LT(values[i], 1.0f) << "frame " << i;
    }
    EXPECT_NEAR(values[15], 0.5f, 1e-5f) << "linear: half way after 0.25 s";
    EXPECT_EQ(completions, 0);

    Frames(1); // 30 frames = 0.5 s
    ASSERT_EQ(values.size(), 31u);
    // Exact equality is meant: the last step hands over the target itself, not a sum that may fall
    // just short of it.
    EXPECT_EQ(values.back(), 1.0f);
    EXPECT_EQ(completions, 1);

    Frames(10);
    EXPECT_EQ(values.size(), 31u);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(MyTween::RunningCount(), 0u);
}

TEST_F(MyTweenTest, LongerTweenEndsOnTheFrameItsTimeIsUp) {
    int endedAtFrame = 0;
    int frame = 0;
    // The callback reads the loop counter by reference, so it records the frame in progress when
    // the tween ends.
    MyTween::To([](float) {}, 10.0f, 20.0f, 1.0f)->OnComplete([&] { endedAtFrame = frame; });
    for (frame = 1; frame <= 70; ++frame)
        Frames(1);
    EXPECT_EQ(endedAtFrame, 60);
}

TEST_F(MyTweenTest, NoTimeReachesTheTargetOnTheFirstStep) {
    for (float time : {0.0f, -1.0f}) {
        std::vector<float> values;
        int completions = 0;
        // Sets the completion field directly, where the other tests go through OnComplete.
        MyTween::To([&](float v) { values.push_back(v); }, 3.0f, 7.0f, time)->_onComplete = [&] {
            ++completions;
        };
        Frames(2);
        EXPECT_EQ(values, (std::vector<float>{3.0f, 7.0f})) << "time " << time;
        EXPECT_EQ(completions, 1) << "time " << time;
    }
}

TEST_F(MyTweenTest, AtMostOneTweenEndsPerFrame) {
    std::vector<std::string> log;
    auto tween = [&](const std::string& name) {
        MyTween::To([&log, name](float v) { log.push_back(name + std::to_string(static_cast<int>(v * 60))); },
                    0.0f, 1.0f, 0.05f) // 3 frames
            ->OnComplete([&log, name] { log.push_back(name + " done"); });
    };
    tween("a");
    tween("b");
    // Drops the two start values, which were logged as soon as the tweens were created.
    log.clear();
    Frames(2);
    log.clear();
    // Third frame: 0.05 s is up for both tweens, but the pass stops once a has ended. b gets its
    // last step, and its completion, one frame late.
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a60", "a done"})) << "b is not stepped in the frame a ends";
    log.clear();
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"b60", "b done"}));
}

TEST_F(MyTweenTest, SetterReturningFalseStopsWithoutCompletion) {
    struct Case {
        int falseOnCall; // 1 = the immediate call at start, whose result is ignored
        bool completes;
    };
    // A full run makes 31 calls: one at the start and one in each of 30 frames. A false on call 2
    // or 5 ends the tween right there, so the count stops at that number.
    for (Case c : {Case{1, true}, Case{2, false}, Case{5, false}}) {
        int calls = 0, completions = 0;
        MyTween::To(
            [&](float) {
                ++calls;
                return calls != c.falseOnCall;
            },
            0.0f, 1.0f, 0.5f)
            ->OnComplete([&] { ++completions; });
        Frames(40);
        EXPECT_EQ(completions, c.completes ? 1 : 0) << "false on call " << c.falseOnCall;
        EXPECT_EQ(calls, c.completes ? 31 : c.falseOnCall) << "false on call " << c.falseOnCall;
        EXPECT_EQ(MyTween::RunningCount(), 0u);
    }
}

TEST_F(MyTweenTest, SetterOfAGoneObjectEndsTheTween) {
    auto panel = engine::GameObject::Create("Panel");
    engine::Ref<engine::GameObject> ref = panel;
    int completions = 0;
    MyTween::To(
        [ref](float v) {
            // The Ref is how the setter learns that its panel is gone; returning false takes the
            // tween off the list.
            if (!ref) return false;
            ref->transform().setLocalScale({v, v, 1});
            return true;
        },
        0.0f, 1.0f, 1.0f)
        ->OnComplete([&] { ++completions; });
    Frames(5);
    engine::Destroy(panel.Get());
    // Together with the first five frames this outlasts the one-second tween, so a missing
    // completion means it was cut short and is not just still running.
    Frames(60);
    EXPECT_EQ(MyTween::RunningCount(), 0u);
    EXPECT_EQ(completions, 0);
}

TEST_F(MyTweenTest, TweenStartedByACompletionIsFirstSteppedNextFrame) {
    std::vector<float> second;
    // With no time to run, the outer tween completes in the first frame and starts the second one
    // from inside that Update. The second has its start value of 5 by then but no step yet.
    MyTween::To([](float) {}, 0.0f, 1.0f, 0.0f)->OnComplete([&] {
        MyTween::To([&](float v) { second.push_back(v); }, 5.0f, 6.0f, 1.0f);
    });
    Frames(1);
    EXPECT_EQ(second, std::vector<float>{5.0f});
    Frames(1);
    EXPECT_EQ(second.size(), 2u);
    EXPECT_GT(second[1], 5.0f);
}

TEST_F(MyTweenTest, ThrowingSetterIsLoggedAndOnlyThatTweenEnds) {
    int otherCalls = 0;
    MyTween::To(
        [](float v) {
            // The start call with 0 has to pass, because it is made inside To and not by the pump.
            if (v > 0) throw std::runtime_error("bad alpha");
        },
        0.0f, 1.0f, 1.0f);
    MyTween::To([&](float) { ++otherCalls; }, 0.0f, 1.0f, 1.0f);
    // Frame 1 fails in the first tween and ends the pass before the second is stepped. Frames 2
    // and 3 step the second one, which with its start call makes 3.
    Frames(3);
    EXPECT_TRUE(LoggedError("bad alpha"));
    EXPECT_EQ(MyTween::RunningCount(), 1u);
    EXPECT_EQ(otherCalls, 3) << "start, then the two frames after the failing tween left";
}

TEST_F(MyTweenTest, MissingSetterIsLoggedAndCompletionStillComes) {
    int completions = 0;
    // An empty function is reported when the tween is created, yet the tween still runs its 0.1 s,
    // which is 6 frames, and then completes.
    MyTween::To(std::function<void(float)>{}, 0.0f, 1.0f, 0.1f)->OnComplete([&] { ++completions; });
    EXPECT_TRUE(LoggedError("no setter"));
    Frames(6);
    EXPECT_EQ(completions, 1);
}

} // namespace
