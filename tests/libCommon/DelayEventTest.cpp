/*
 * Checks the process-wide delayed-event list and the clock helpers beside it. Time is virtual: a
 * test moves the clock by hand, then calls DelayEvent::Update, which runs what has come due. The
 * scene tests replace both steps with application frames, where a Pump component calls Update for
 * as long as its object lives. The list is static and outlives scenes, so the base fixture has to
 * empty it around a test.
 */
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "src/libCommon/DelayEvent.h"
#include "tests/libCommon/LibCommonTest.h"

using libCommon::DelayEvent;

namespace {

using DelayEventTest = LibCommonTest;

TEST_F(DelayEventTest, ImmediateEventsGiveNoHandle) {
    // A delay of zero or less runs the callback inside AddEvent, so there is nothing left to
    // cancel and the handle is null. Code that keeps a handle must allow for that before calling
    // Stop.
    EXPECT_EQ(DelayEvent::AddEvent([] {}, 0), nullptr);
    EXPECT_EQ(DelayEvent::AddEvent([](int) {}, -5, 1), nullptr);
}

TEST_F(DelayEventTest, HandleDescribesThePendingEvent) {
    auto h = DelayEvent::AddEvent([](int, std::string) {}, 250, 7, std::string("x"));
    ASSERT_NE(h, nullptr);
    // The due time is absolute: the fixture has just reset the clock to its epoch, so a delay of
    // 250 is stored as epoch + 250.
    EXPECT_EQ(h->nExecTime, engine::Clock::kVirtualEpochMs + 250);
    EXPECT_EQ(h->Param.size(), 2u);
    EXPECT_TRUE(h->pCB);
    auto plain = DelayEvent::AddEvent([] {}, 10);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->Param.empty());
}

TEST_F(DelayEventTest, StopCancelsOnceAndOnlyWhilePending) {
    int runs = 0;
    auto h = DelayEvent::AddEvent([&] { ++runs; }, 100);
    EXPECT_TRUE(h->Stop());
    // The first Stop took the event off the list, so the second finds nothing to cancel and says
    // so.
    EXPECT_FALSE(h->Stop());
    AdvanceMs(200);
    DelayEvent::Update();
    EXPECT_EQ(runs, 0);

    auto done = DelayEvent::AddEvent([&] { ++runs; }, 10);
    // The due moment is inclusive: a delay of 10 runs at exactly 10 ms.
    AdvanceMs(10);
    DelayEvent::Update();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(done->Stop()) << "an event that has run cannot be cancelled";
}

TEST_F(DelayEventTest, CallbackCancellingALaterDueEventInTheSamePumpPreventsIt) {
    std::vector<int> ran;
    DelayEvent::Handle second;
    DelayEvent::AddEvent(
        [&] {
            ran.push_back(1);
            // The handle is captured by reference and still empty when this callback is scheduled;
            // it is filled in before Update runs.
            EXPECT_TRUE(second->Stop());
        },
        100);
    second = DelayEvent::AddEvent([&] { ran.push_back(2); }, 200);
    DelayEvent::AddEvent([&] { ran.push_back(3); }, 300);
    // Makes all three events due at once, so the cancellation has to take effect between two
    // callbacks of a single Update.
    AdvanceMs(300);
    DelayEvent::Update();
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

TEST_F(DelayEventTest, CallbackStoppingItselfIsHarmless) {
    DelayEvent::Handle self;
    bool stopResult = true;
    // The positive delay matters: with 0 the callback would run before AddEvent had returned and
    // self was assigned.
    self = DelayEvent::AddEvent([&] { stopResult = self->Stop(); }, 10);
    AdvanceMs(10);
    DelayEvent::Update();
    EXPECT_FALSE(stopResult) << "it left the list before it was called";
}

// The component through which a scene pumps the shared scheduler, as the play scene's
// application object does.
class Pump : public engine::Behaviour {
public:
    BP_TYPE_NAME("Pump")
    void Update() override { DelayEvent::Update(); }
};

class DelayEventSceneTest : public DelayEventTest {
protected:
    void SetUp() override {
        DelayEventTest::SetUp();
        engine::SceneManager::SetLoader([](const std::string&, engine::Scene&) { return true; });
        app = std::make_unique<engine::Application>();
    }
    void TearDown() override {
        app.reset();
        engine::SceneManager::SetLoader(nullptr);
        DelayEventTest::TearDown();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            app->Frame();
    }
    std::unique_ptr<engine::Application> app;
};

TEST_F(DelayEventSceneTest, CallbackAfterItsObjectWasDestroyedSeesAFalseRef) {
    auto pumpObject = engine::GameObject::Create("App");
    pumpObject->AddComponent<Pump>();
    auto doomed = engine::GameObject::Create("Ball");
    auto kept = engine::GameObject::Create("Aim");
    // A Ref turns false once its object is destroyed, so the events carry Refs and the callback
    // can test them when it runs.
    engine::Ref<engine::GameObject> doomedRef = doomed, keptRef = kept;
    std::vector<std::string> seen;
    auto visit = [&seen](engine::Ref<engine::GameObject> ref) {
        if (!ref) {
            seen.push_back("gone");
            return;
        }
        ref->transform().setLocalPosition({1, 2, 0});
        seen.push_back(ref->name());
    };
    DelayEvent::AddEvent(visit, 100, doomedRef);
    DelayEvent::AddEvent(visit, 100, keptRef);
    engine::Destroy(doomed.Get());
    Frames(1); // destruction takes effect at the end of this frame
    EXPECT_FALSE(doomedRef);
    Frames(6); // 7 frames = 116.7 ms
    EXPECT_EQ(seen, (std::vector<std::string>{"gone", "Aim"}));
}

TEST_F(DelayEventSceneTest, PendingEventsSurviveASceneChangeAndWaitForAPump) {
    int runs = 0;
    DelayEvent::AddEvent([&] { ++runs; }, 50);
    engine::SceneManager::LoadScene("GameMain");
    // Ten frames are about 167 ms, well past the 50 ms delay, yet the event stays queued because
    // nothing calls Update.
    Frames(10); // the home scene does not pump the shared list
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(DelayEvent::PendingCount(), 1u);

    engine::SceneManager::LoadScene("GameScene");
    // Lets the scene change happen first, so that the Pump is created in the new scene. The
    // overdue event then runs on a later pump, however late that is.
    Frames(1);
    engine::GameObject::Create("App")->AddComponent<Pump>();
    Frames(2);
    EXPECT_EQ(runs, 1);
}

TEST_F(DelayEventTest, ClockHelpersFollowTheVirtualClock) {
    const int64_t epoch = engine::Clock::kVirtualEpochMs;
    EXPECT_EQ(DelayEvent::GetCurUtcMSTime(), epoch);
    EXPECT_EQ(DelayEvent::ClockMS(), 0);

    // Each helper cuts down, not rounds: 1,234,567 µs gives 1234 ms and 1 s. ClockUS is built from
    // the milliseconds and loses the last 567 µs.
    engine::Clock::Advance(1'234'567); // µs: 1.234567 s
    EXPECT_EQ(DelayEvent::GetCurUtcMSTime(), epoch + 1234);
    EXPECT_EQ(DelayEvent::GetCurUtcSTime(), epoch / 1000 + 1);
    EXPECT_EQ(DelayEvent::ClockMS(), 1234);
    EXPECT_EQ(DelayEvent::ClockS(), 1);
    EXPECT_EQ(DelayEvent::ClockUS(), 1'234'000);
    // A virtual clock runs in UTC, so local and UTC agree.
    EXPECT_EQ(DelayEvent::GetCurMSTime(), DelayEvent::GetCurUtcMSTime());
    EXPECT_EQ(DelayEvent::GetCurSTime(), DelayEvent::GetCurUtcSTime());
}

TEST_F(DelayEventTest, ClockUSIsAlwaysWholeMilliseconds) {
    // The steps add up to 1, 1000, 2001, 18668 and 19001 µs, for which ClockUS gives 0, 1000,
    // 2000, 18000 and 19000.
    for (int64_t step : {1, 999, 1001, 16'667, 333}) {
        engine::Clock::Advance(step);
        EXPECT_EQ(DelayEvent::ClockUS() % 1000, 0) << "after +" << step << " µs";
        EXPECT_EQ(DelayEvent::ClockUS(), DelayEvent::ClockMS() * 1000);
    }
}

TEST_F(DelayEventTest, TimeTextOfATimestamp) {
    EXPECT_EQ(DelayEvent::GetTimeStr(0, "{0:yyyy-MM-dd HH:mm:ss}"), "1970-01-01 00:00:00");
    // 13:05:09 is 47,109 seconds into the day; the extra 42 ms show up as .042 where the format
    // asks for fff.
    const int64_t t = engine::Clock::kVirtualEpochMs + ((13 * 60 + 5) * 60 + 9) * 1000 + 42;
    EXPECT_EQ(DelayEvent::GetTimeStr(t, "{0:yyyy/MM/dd HH:mm:ss.fff}"), "2026/01/01 13:05:09.042");
    EXPECT_EQ(DelayEvent::GetTimeStr(t, "log_{0:yyyyMMdd}.txt"), "log_20260101.txt");
    EXPECT_EQ(DelayEvent::GetTimeStr(t, "{0}"), "01/01/2026 13:05:09");
}

TEST_F(DelayEventTest, BadTimeFormatComesBackAsItIs) {
    // There is a single argument, index 0, so index 1 cannot be filled in. The caller gets its
    // format text back and an error in the log, not an exception.
    EXPECT_EQ(DelayEvent::GetTimeStr(0, "{1:yyyy}"), "{1:yyyy}");
    EXPECT_TRUE(LoggedError("{1:yyyy}"));
}

} // namespace
