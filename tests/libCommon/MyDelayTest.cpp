/*
 * Checks a scheduler that keeps its own event list, and a polled interval timer. Both read the
 * virtual clock, so a test advances time and then calls Update or IsTimeOut to see the effect. The
 * scheduler's list is separate from the shared DelayEvent one, and a callback may clear or even
 * destroy the scheduler that is running it.
 */
#include <memory>

#include "src/libCommon/DelayEvent.h"
#include "src/libCommon/MyDelay.h"
#include "src/libCommon/MyTimeOut.h"
#include "tests/libCommon/LibCommonTest.h"

using libCommon::DelayEvent;
using libCommon::MyDelay;
using libCommon::MyTimeOut;

namespace {

using MyDelayTest = LibCommonTest;

TEST_F(MyDelayTest, ClearDropsItsOwnEventsAndLeavesTheSharedOnesAlone) {
    MyDelay delay;
    int own = 0, shared = 0;
    delay.AddEvent([&] { ++own; }, 100);
    delay.AddEvent([&](int n) { own += n; }, 200, 5);
    DelayEvent::AddEvent([&] { ++shared; }, 100);
    delay.Clear();
    EXPECT_EQ(delay.PendingCount(), 0u);
    EXPECT_EQ(DelayEvent::PendingCount(), 1u);
    AdvanceMs(300);
    delay.Update();
    DelayEvent::Update();
    EXPECT_EQ(own, 0);
    EXPECT_EQ(shared, 1);
}

TEST_F(MyDelayTest, SchedulersDoNotPumpEachOther) {
    MyDelay a, b;
    int ranA = 0, ranB = 0;
    a.AddEvent([&] { ++ranA; }, 10);
    b.AddEvent([&] { ++ranB; }, 10);
    AdvanceMs(10);
    a.Update();
    DelayEvent::Update();
    EXPECT_EQ(ranA, 1);
    EXPECT_EQ(ranB, 0);
}

TEST_F(MyDelayTest, ClearInsideACallbackEndsThePump) {
    MyDelay delay;
    int later = 0;
    // Both events are due in this Update, so the loop must look at the list again after the
    // callback and find it empty.
    delay.AddEvent([&] { delay.Clear(); }, 10);
    delay.AddEvent([&] { ++later; }, 20);
    AdvanceMs(20);
    delay.Update();
    EXPECT_EQ(later, 0);
    EXPECT_EQ(delay.PendingCount(), 0u);
}

TEST_F(MyDelayTest, OwnerDestroyedByItsOwnCallbackEndsThePumpCleanly) {
    auto delay = std::make_unique<MyDelay>();
    MyDelay* raw = delay.get();
    int later = 0;
    // Frees the scheduler while its Update is still on the stack. After this callback returns,
    // Update may not read a member, and the second event, due at the same moment, is dropped
    // unrun.
    delay->AddEvent([&] { delay.reset(); }, 10);
    delay->AddEvent([&] { ++later; }, 10);
    AdvanceMs(10);
    raw->Update(); // the sanitizer build shows any touch of the freed scheduler
    EXPECT_EQ(delay, nullptr);
    EXPECT_EQ(later, 0);
}

using MyTimeOutTest = LibCommonTest;

TEST_F(MyTimeOutTest, ReportsOncePerIntervalWhenPolledEveryFrame) {
    MyTimeOut timeout(1000);
    std::vector<int> reportedAt;
    for (int frame = 1; frame <= 180; ++frame) {
        // Sixty frames make one second, so a 1000 ms interval is up at frames 60, 120 and 180.
        engine::Clock::AdvanceFrame();
        if (timeout.IsTimeOut()) reportedAt.push_back(frame);
    }
    EXPECT_EQ(reportedAt, (std::vector<int>{60, 120, 180}));
}

TEST_F(MyTimeOutTest, RearmsFromTheMomentItReports) {
    MyTimeOut timeout(1000);
    AdvanceMs(2500);
    EXPECT_TRUE(timeout.IsTimeOut());
    EXPECT_FALSE(timeout.IsTimeOut()) << "a late poll reports once, not once per missed period";
    // The report at 2500 ms set the next one to 3500: 3499 is too early, 3500 is on time. Counting
    // whole periods from the start would have made it 3000.
    AdvanceMs(999);
    EXPECT_FALSE(timeout.IsTimeOut());
    AdvanceMs(1);
    EXPECT_TRUE(timeout.IsTimeOut());
}

TEST_F(MyTimeOutTest, StoppedUntilStartedAgain) {
    MyTimeOut timeout(1000);
    timeout.Stop();
    for (int i = 0; i < 5; ++i) {
        AdvanceMs(1000);
        EXPECT_FALSE(timeout.IsTimeOut());
    }
    // Start also replaces the interval: 500 ms from this call, not the 1000 given at construction.
    EXPECT_TRUE(timeout.Start(500));
    AdvanceMs(499);
    EXPECT_FALSE(timeout.IsTimeOut());
    AdvanceMs(1);
    EXPECT_TRUE(timeout.IsTimeOut());
}

} // namespace
