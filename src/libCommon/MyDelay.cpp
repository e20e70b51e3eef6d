/*
 * Keeps delayed callbacks in a vector sorted by due time, so the pump only ever looks at the front
 * entry. The overloads end in the ObjectArray AddEvent, which takes the due time from DelayEvent's
 * UTC clock; Update takes due entries off and calls them through SafeCall.
 */
#include "src/libCommon/MyDelay.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "src/libCommon/DelayEvent.h"
#include "src/libCommon/SafeCall.h"

namespace libCommon {

MyDelay::MyDelay() : _delayEventList(std::make_shared<EventList>()) {}

MyDelay::~MyDelay() {
    EventList dropped;
    dropped.swap(*_delayEventList);
}

bool MyDelay::AddEvent(MyDelayCb cb, int64_t time, ObjectArray param) {
    if (!cb) engine::Log::Error("no callback given by MyDelay.AddEvent");
    if (time <= 0) {
        if (cb) SafeCall::Run("MyDelay.AddEvent", [&] { cb(param); });
        return true;
    }
    EventList& list = *_delayEventList;
    list.push_back({DelayEvent::GetCurUtcMSTime() + time, std::move(cb), std::move(param)});
    // Equal due times keep the order they were added in.
    std::stable_sort(list.begin(), list.end(), [](const SDCallbackInfo& a, const SDCallbackInfo& b) {
        return a.nExecTime < b.nExecTime;
    });
    return true;
}

bool MyDelay::AddEvent(std::function<void()> cb, int64_t time) {
    // Wrapping an empty function in the lambda would give a non-empty MyDelayCb and hide the
    // missing callback from the check in the other overload.
    if (!cb) return AddEvent(MyDelayCb{}, time, {});
    return AddEvent(MyDelayCb([cb = std::move(cb)](const ObjectArray&) { cb(); }), time, {});
}

void MyDelay::Update() {
    std::shared_ptr<EventList> keep = _delayEventList;
    EventList& list = *keep;
    while (!list.empty()) {
        if (DelayEvent::GetCurUtcMSTime() < list.front().nExecTime) return;
        // The entry leaves the list before it runs, because the callback may add events or clear
        // the list, which would invalidate a reference into it.
        SDCallbackInfo ev = std::move(list.front());
        list.erase(list.begin());
        if (!ev.pCB) continue;
        if (!SafeCall::Run("MyDelay.Update", [&] { ev.pCB(ev.Param); })) return;
    }
}

void MyDelay::Clear() {
    // Swapped out first, so a captured object whose destructor calls back in meets an empty list,
    // not one half cleared.
    EventList dropped;
    dropped.swap(*_delayEventList);
}

size_t MyDelay::PendingCount() const {
    return _delayEventList->size();
}

} // namespace libCommon
