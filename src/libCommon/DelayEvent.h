#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "src/libCommon/DateTime.h"
#include "src/libCommon/ObjectArray.h"
#include "src/libCommon/TypedArgs.h"

namespace libCommon {

// The process-wide scheduler of delayed callbacks (delays in milliseconds of wall-clock time, as
// engine::Clock gives it), and the game's clock helpers. Its list outlives scene changes; only
// the play scene's application object and the editing object pump it. Main thread only.
//
// A callback that throws does not escape the pump: the failure is logged (engine log and
// CommTrace error), the event is gone, and the events behind it wait for the next pump.
class DelayEvent {
public:
    using DelayCallback = std::function<void(const ObjectArray&)>;

    struct SDCallbackInfo;
    using EventList = std::vector<std::shared_ptr<SDCallbackInfo>>;

    // One pending event; the handle callers get back, good for cancelling.
    struct SDCallbackInfo {
        EventList* list = nullptr; // the list that holds it (always the shared one)
        int64_t nExecTime = 0;     // due time, ms since 1970-01-01 00:00 UTC
        DelayCallback pCB;
        ObjectArray Param;

        // Takes the event out of its list; true if it was still pending.
        bool Stop();
    };
    using Handle = std::shared_ptr<SDCallbackInfo>;

    // Runs cb(param) after `time` ms. A delay of 0 or less runs it at once, before returning, and
    // returns nullptr; so does an empty callback with such a delay (logged).
    static Handle AddEvent(DelayCallback cb, int64_t time, ObjectArray param);
    // A callback without arguments; it gets an empty array.
    static Handle AddEvent(std::function<void()> cb, int64_t time);
    // One to five typed arguments, captured by value now and handed back in order when it runs.
    template <class... Ts>
    requires(sizeof...(Ts) >= 1 && sizeof...(Ts) <= 5) static Handle
        AddEvent(std::type_identity_t<std::function<void(Ts...)>> cb, int64_t time, Ts... pm) {
        ObjectArray param = TypedArgs::Pack<Ts...>(std::move(pm)...);
        if (!cb) return AddEvent(DelayCallback{}, time, std::move(param));
        return AddEvent(
            DelayCallback([cb = std::move(cb)](const ObjectArray& a) { TypedArgs::Call<Ts...>(cb, a); }),
            time, std::move(param));
    }

    // The pump: runs every event that is due, earliest first, re-reading the clock before each.
    static void Update();

    // Clock helpers; every one truncates toward zero.
    static int64_t GetCurUtcMSTime(); // ms since 1970-01-01 00:00 UTC
    static int64_t GetCurUtcSTime();  // s since 1970-01-01 00:00 UTC
    static int64_t GetCurMSTime();    // ms of local wall-clock time since 1970-01-01 00:00
    static int64_t GetCurSTime();     // s of local wall-clock time
    static int64_t ClockMS();         // ms since the class was first used
    static int64_t ClockS();          // s since the class was first used
    static int64_t ClockUS();         // ClockMS() × 1000 (µs units, ms resolution)
    // 1970-01-01 00:00 UTC in local time, plus lnTimeStamp ms. The local offset is the one in
    // force now (engine::Clock::LocalOffsetSeconds; 0 on a virtual clock).
    static DateTime GetTime(int64_t lnTimeStamp);
    // szFormat as a composite format whose argument 0 is GetTime(lnTimeStamp); a bad format is
    // logged and comes back as it is.
    static std::string GetTimeStr(int64_t lnTimeStamp, const std::string& szFormat);

    // Number of pending events.
    static size_t PendingCount();

    // Tests only: drops every pending event without calling it and moves the origin of the
    // Clock… helpers to now, so that each test starts from the state of a fresh process. The
    // game never empties the shared list.
    static void ResetForTests();
};

} // namespace libCommon
