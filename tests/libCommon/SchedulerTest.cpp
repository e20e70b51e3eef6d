// Behaviour shared by both delayed-event schedulers, run against each of them.
#include <stdexcept>
#include <string>
#include <vector>

#include "src/libCommon/DelayEvent.h"
#include "src/libCommon/MyDelay.h"
#include "tests/libCommon/LibCommonTest.h"

using libCommon::DelayEvent;
using libCommon::MyDelay;
using libCommon::ObjectArray;

namespace {

// Gives the static scheduler the same member functions as OwnScheduler, so one test body can drive
// both. It holds no state: the events sit in the static list, which the base fixture empties.
struct SharedScheduler {
    // Drops the returned handle; cancelling exists for this scheduler alone and is tested with it.
    template <class... A> void Add(A&&... a) { DelayEvent::AddEvent(std::forward<A>(a)...); }
    void Update() { DelayEvent::Update(); }
    size_t Pending() const { return DelayEvent::PendingCount(); }
};

// Wraps a scheduler object that lives and dies with the fixture, so its events cannot reach the
// next test.
struct OwnScheduler {
    MyDelay delay;
    // This AddEvent reports success even where the shared one returns a null handle, for a delay
    // of zero or less.
    template <class... A> void Add(A&&... a) { EXPECT_TRUE(delay.AddEvent(std::forward<A>(a)...)); }
    void Update() { delay.Update(); }
    size_t Pending() const { return delay.PendingCount(); }
};

// Holds the scheduler under test and a log of what ran. The base class depends on S, so the test
// bodies must reach inherited and own members through this->.
template <class S> class SchedulerTest : public LibCommonTest {
protected:
    S sched;
    std::vector<std::string> ran;
    // Builds a callback that logs its label. The label is copied into the closure, while the log
    // is reached through the fixture, which must outlive the event.
    std::function<void()> Note(std::string what) {
        return [this, what] { ran.push_back(what); };
    }
};

using Schedulers = ::testing::Types<SharedScheduler, OwnScheduler>;
TYPED_TEST_SUITE(SchedulerTest, Schedulers);

TYPED_TEST(SchedulerTest, DelayOfZeroOrLessRunsBeforeAddReturns) {
    for (int64_t delay : {0, -5}) {
        this->ran.clear();
        // The callback has run by the time Add returns, without an Update, and it leaves no entry
        // behind.
        this->sched.Add(this->Note("now"), delay);
        EXPECT_EQ(this->ran, std::vector<std::string>{"now"}) << "delay " << delay;
        EXPECT_EQ(this->sched.Pending(), 0u);
    }
}

TYPED_TEST(SchedulerTest, RunsInFirstPumpAtOrAfterItsDueMillisecond) {
    this->sched.Add(this->Note("e"), 100);
    // One millisecond short of the due time: 99 is not enough, 100 is.
    LibCommonTest::AdvanceMs(99);
    this->sched.Update();
    EXPECT_TRUE(this->ran.empty());
    LibCommonTest::AdvanceMs(1);
    this->sched.Update();
    EXPECT_EQ(this->ran, std::vector<std::string>{"e"});
    LibCommonTest::AdvanceMs(1000);
    this->sched.Update();
    EXPECT_EQ(this->ran.size(), 1u) << "an event runs once";
}

TYPED_TEST(SchedulerTest, LatePumpRunsEverythingDueInDueOrder) {
    // Added out of order on purpose: the pump must go by due time and not by order of adding. At
    // 500 ms the 900 event is the one left.
    this->sched.Add(this->Note("300"), 300);
    this->sched.Add(this->Note("100"), 100);
    this->sched.Add(this->Note("200"), 200);
    this->sched.Add(this->Note("900"), 900);
    LibCommonTest::AdvanceMs(500);
    this->sched.Update();
    EXPECT_EQ(this->ran, (std::vector<std::string>{"100", "200", "300"}));
    EXPECT_EQ(this->sched.Pending(), 1u);
}

TYPED_TEST(SchedulerTest, ZeroDelayScheduledInsideACallbackRunsNestedInIt) {
    this->sched.Add(
        [this] {
            this->ran.push_back("outer begins");
            // A delay of 0 does not go through the queue, so inner runs on this line, before the
            // outer callback goes on.
            this->sched.Add(this->Note("inner"), 0);
            this->ran.push_back("outer ends");
        },
        10);
    LibCommonTest::AdvanceMs(10);
    this->sched.Update();
    EXPECT_EQ(this->ran, (std::vector<std::string>{"outer begins", "inner", "outer ends"}));
}

TYPED_TEST(SchedulerTest, PositiveDelayScheduledInsideACallbackRunsInThatPumpOnlyIfDue) {
    // The first callback schedules 50 ms on: not due in this pump.
    this->sched.Add([this] { this->sched.Add(this->Note("later"), 50); }, 100);
    // The second one takes 30 ms of clock time after scheduling 10 ms on: due when the loop
    // comes back to the head.
    this->sched.Add(
        [this] {
            // Runs at clock 100, so soon is due at 110. The next line moves the clock to 130, and
            // the same Update finds it due. The event called later is due at 150 and has to wait.
            this->sched.Add(this->Note("soon"), 10);
            LibCommonTest::AdvanceMs(30);
        },
        100);
    LibCommonTest::AdvanceMs(100);
    this->sched.Update();
    EXPECT_EQ(this->ran, std::vector<std::string>{"soon"});
    EXPECT_EQ(this->sched.Pending(), 1u);
    // The clock stands at 130 after the pump, so this makes 149, one short of the 150 at which the
    // remaining event is due.
    LibCommonTest::AdvanceMs(19); // 149 ms after the first callback ran at 100
    this->sched.Update();
    EXPECT_EQ(this->ran.size(), 1u);
    LibCommonTest::AdvanceMs(1);
    this->sched.Update();
    EXPECT_EQ(this->ran, (std::vector<std::string>{"soon", "later"}));
}

TYPED_TEST(SchedulerTest, ThrowingCallbackIsLoggedAndLeavesTheRestQueued) {
    std::vector<std::string> traced;
    // The hook refers to a local vector, so it must not be called after this test; the base
    // fixture clears it on teardown.
    libCommon::CommTrace::OnError = [&](const std::string& m) { traced.push_back(m); };
    this->sched.Add([] { throw std::runtime_error("boom"); }, 100);
    this->sched.Add(this->Note("200"), 200);
    this->sched.Add(this->Note("300"), 300);
    LibCommonTest::AdvanceMs(300);
    // The exception is caught inside Update. The failed event has already left the list, so the
    // next pump does not run into it again.
    EXPECT_NO_THROW(this->sched.Update());
    EXPECT_TRUE(this->ran.empty()) << "the pump stops at the failure";
    EXPECT_EQ(this->sched.Pending(), 2u) << "the failed event is gone, the others wait";
    EXPECT_TRUE(this->LoggedError("boom"));
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_NE(traced[0].find("boom"), std::string::npos);

    // No time has passed: the two waiting events were already due, and a fresh Update picks them
    // up in order.
    this->sched.Update();
    EXPECT_EQ(this->ran, (std::vector<std::string>{"200", "300"}));
}

TYPED_TEST(SchedulerTest, ThrowingImmediateCallbackDoesNotEscapeAdd) {
    // The immediate path runs the callback inside Add, so it needs the same catching and logging
    // as the pump; otherwise the exception would reach the code that schedules.
    EXPECT_NO_THROW(this->sched.Add([] { throw std::logic_error("at once"); }, 0));
    EXPECT_TRUE(this->LoggedError("at once"));
}

TYPED_TEST(SchedulerTest, EmptyCallbackIsLoggedAndNothingRuns) {
    // Covers both ways to a callback: at once inside Add, and later from Update. An empty function
    // is logged, not called, and the delayed one still leaves the list.
    this->sched.Add(std::function<void()>{}, 0);
    this->sched.Add(std::function<void()>{}, 10);
    LibCommonTest::AdvanceMs(10);
    EXPECT_NO_THROW(this->sched.Update());
    EXPECT_EQ(this->sched.Pending(), 0u);
    EXPECT_TRUE(this->LoggedError("no callback"));
}

// A plain struct, to show that arguments are not limited to built-in types and strings.
struct Point {
    int x, y;
};

TYPED_TEST(SchedulerTest, TypedArgumentsAreTheValuesAtSchedulingTimeInOrder) {
    int n = 1;
    std::string s = "first";
    float f = 0.5f;
    bool b = true;
    Point p{3, 4};
    std::vector<std::string> got;
    auto add = [&](const std::string& what) { got.push_back(what); };

    // One to five arguments, with delays of 10 to 50 ms so that a single pump runs them in this
    // order.
    this->sched.Add([&](int a) { add("1:" + std::to_string(a)); }, 10, n);
    this->sched.Add([&](int a, const std::string& c) { add("2:" + std::to_string(a) + c); }, 20, n, s);
    this->sched.Add(
        [&](int a, std::string c, float d) { add("3:" + std::to_string(a) + c + std::to_string(d)); }, 30, n,
        s, f);
    this->sched.Add([&](int a, std::string c, float d,
                        bool e) { add("4:" + std::to_string(a) + c + std::to_string(d) + (e ? "T" : "F")); },
                    40, n, s, f, b);
    this->sched.Add(
        [&](int a, std::string c, float d, bool e, Point q) {
            add("5:" + std::to_string(a) + c + std::to_string(d) + (e ? "T" : "F") + std::to_string(q.x) +
                std::to_string(q.y));
        },
        50, n, s, f, b, p);
    // Changed after scheduling: the events must not see this.
    n = 9;
    // If an argument were held by reference, the second event would give "2:9changed" and not
    // "2:1first".
    s = "changed";
    f = 2.0f;
    b = false;
    p = {7, 7};

    LibCommonTest::AdvanceMs(50);
    this->sched.Update();
    EXPECT_EQ(got, (std::vector<std::string>{"1:1", "2:1first", "3:1first0.500000", "4:1first0.500000T",
                                             "5:1first0.500000T34"}));
}

TYPED_TEST(SchedulerTest, CStringArgumentsAreCopiedWhenScheduled) {
    char buffer[16] = "level 3";
    const char* literal = "const";
    std::string gotMutable, gotConst, gotAsString;
    // For a C string the characters are copied, not just the pointer. The buffer is overwritten
    // below before the event runs, and a kept pointer would give "Xevel 3".
    this->sched.Add([&](char* s) { gotMutable = s; }, 10, buffer);
    this->sched.Add([&](const char* s, const char* t) { gotConst = std::string(s) + t; }, 10, literal,
                    buffer);
    // The same char array may also be received as a std::string.
    this->sched.Add([&](const std::string& s) { gotAsString = s; }, 10, buffer);
    buffer[0] = 'X';
    LibCommonTest::AdvanceMs(10);
    this->sched.Update();
    EXPECT_EQ(gotMutable, "level 3");
    EXPECT_EQ(gotConst, "constlevel 3");
    EXPECT_EQ(gotAsString, "level 3");
}

TYPED_TEST(SchedulerTest, CoreFormPassesItsArray) {
    ObjectArray seen;
    // An ObjectArray is passed on as the argument list itself, not wrapped as the single element
    // of another one, so the callback sees two entries.
    this->sched.Add([&](const ObjectArray& a) { seen = a; }, 10, ObjectArray{42, std::string("x")});
    LibCommonTest::AdvanceMs(10);
    this->sched.Update();
    ASSERT_EQ(seen.size(), 2u);
    // any_cast needs the exact stored type: the literal 42 is held as an int, and the text as a
    // std::string because it was built as one.
    EXPECT_EQ(std::any_cast<int>(seen[0]), 42);
    EXPECT_EQ(std::any_cast<std::string>(seen[1]), "x");
}

} // namespace
