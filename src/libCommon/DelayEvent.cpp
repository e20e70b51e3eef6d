/*
 * Keeps pending callbacks in one vector sorted by UTC due time, so the pump only has to look at
 * the front. AddEvent turns a delay into an absolute due time and re-sorts, Update removes and
 * runs what is due, and Stop on a handle searches the same vector to remove its entry early.
 * Nothing here locks, so all calls must come from one thread.
 */
#include "src/libCommon/DelayEvent.h"

#include <algorithm>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "src/libCommon/CompositeFormat.h"
#include "src/libCommon/SafeCall.h"

namespace libCommon {
namespace {

struct SharedState {
    // Taken at the first State() call; the GetCur… helpers do not make one.
    int64_t sg_StartUsTime = engine::Clock::UtcMicros(); // µs since the epoch, UTC
    DelayEvent::EventList _delayEventList;
};

// Set up at the first use of the class.
SharedState& State() {
    static SharedState state;
    return state;
}

} // namespace

bool DelayEvent::SDCallbackInfo::Stop() {
    if (!list) return false;
    auto it = std::find_if(list->begin(), list->end(), [this](const Handle& h) { return h.get() == this; });
    if (it == list->end()) return false;
    Handle keep = *it; // `this` stays valid until we return
    list->erase(it);
    return true;
}

DelayEvent::Handle DelayEvent::AddEvent(DelayCallback cb, int64_t time, ObjectArray param) {
    EventList& list = State()._delayEventList;
    // Only logs: with a positive delay the empty event is still queued, and Update discards it
    // once due.
    if (!cb) engine::Log::Error("no callback given by DelayEvent.AddEvent");
    if (time <= 0) {
        if (cb) SafeCall::Run("DelayEvent.AddEvent", [&] { cb(param); });
        return nullptr;
    }
    auto ev = std::make_shared<SDCallbackInfo>();
    ev->list = &list;
    ev->nExecTime = GetCurUtcMSTime() + time;
    ev->pCB = std::move(cb);
    ev->Param = std::move(param);
    list.push_back(ev);
    // Equal due times keep the order they were added in.
    std::stable_sort(list.begin(), list.end(),
                     [](const Handle& a, const Handle& b) { return a->nExecTime < b->nExecTime; });
    return ev;
}

DelayEvent::Handle DelayEvent::AddEvent(std::function<void()> cb, int64_t time) {
    // Wrapping an empty cb in the lambda would give a non-empty DelayCallback that passes the
    // check and throws when run.
    if (!cb) return AddEvent(DelayCallback{}, time, {});
    return AddEvent(DelayCallback([cb = std::move(cb)](const ObjectArray&) { cb(); }), time, {});
}

void DelayEvent::Update() {
    EventList& list = State()._delayEventList;
    while (!list.empty()) {
        Handle ev = list.front();
        if (!ev) return;
        if (GetCurUtcMSTime() < ev->nExecTime) return;
        // Erased before the call, so the callback may add or stop events freely; `ev` keeps this
        // one alive meanwhile, and its own Stop() returns false.
        list.erase(list.begin());
        if (!ev->pCB) continue;
        if (!SafeCall::Run("DelayEvent.Update", [&] { ev->pCB(ev->Param); })) return;
    }
}

int64_t DelayEvent::GetCurUtcMSTime() {
    return engine::Clock::UtcMicros() / 1000;
}
int64_t DelayEvent::GetCurUtcSTime() {
    return engine::Clock::UtcMicros() / 1000000;
}
int64_t DelayEvent::GetCurMSTime() {
    return (engine::Clock::UtcMicros() + engine::Clock::LocalOffsetSeconds() * 1000000) / 1000;
}
int64_t DelayEvent::GetCurSTime() {
    return (engine::Clock::UtcMicros() + engine::Clock::LocalOffsetSeconds() * 1000000) / 1000000;
}
int64_t DelayEvent::ClockMS() {
    return (engine::Clock::UtcMicros() - State().sg_StartUsTime) / 1000;
}
int64_t DelayEvent::ClockS() {
    return (engine::Clock::UtcMicros() - State().sg_StartUsTime) / 1000000;
}
int64_t DelayEvent::ClockUS() {
    // 1,234,567 µs elapsed gives 1234 ms, hence 1,234,000.
    return ClockMS() * 1000;
}

DateTime DelayEvent::GetTime(int64_t lnTimeStamp) {
    // Expects a UTC stamp, since the offset is added here: offset 7200 s and stamp 500 give
    // 02:00:00.500.
    return DateTime(std::chrono::milliseconds(engine::Clock::LocalOffsetSeconds() * 1000 + lnTimeStamp));
}

std::string DelayEvent::GetTimeStr(int64_t lnTimeStamp, const std::string& szFormat) {
    return CompositeFormat::Format(szFormat, {GetTime(lnTimeStamp)});
}

size_t DelayEvent::PendingCount() {
    return State()._delayEventList.size();
}

void DelayEvent::ResetForTests() {
    EventList dropped;
    dropped.swap(State()._delayEventList); // callbacks' captures go after the list is consistent
    State().sg_StartUsTime = engine::Clock::UtcMicros();
}

} // namespace libCommon
