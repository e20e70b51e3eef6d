#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "src/libCommon/ObjectArray.h"
#include "src/libCommon/TypedArgs.h"

namespace libCommon {

// A scheduler of its own for one owner (a loading screen, the start-up scene), which pumps it
// from its per-frame call. Same behaviour as DelayEvent; events are not handed out, so they can
// only be dropped all at once with Clear. Its pending events go with it. Main thread only.
class MyDelay {
public:
    using MyDelayCb = std::function<void(const ObjectArray&)>;

    MyDelay();
    ~MyDelay();
    MyDelay(const MyDelay&) = delete;
    MyDelay& operator=(const MyDelay&) = delete;

    // Runs cb(param) after `time` ms (at once, before returning, for 0 or less). Always true.
    bool AddEvent(MyDelayCb cb, int64_t time, ObjectArray param);
    bool AddEvent(std::function<void()> cb, int64_t time);
    // One to five typed arguments, captured by value now and handed back in order when it runs.
    template <class... Ts>
    requires(sizeof...(Ts) >= 1 &&
             sizeof...(Ts) <= 5) bool AddEvent(std::type_identity_t<std::function<void(Ts...)>> cb,
                                               int64_t time, Ts... pm) {
        ObjectArray param = TypedArgs::Pack<Ts...>(std::move(pm)...);
        if (!cb) return AddEvent(MyDelayCb{}, time, std::move(param));
        return AddEvent(
            MyDelayCb([cb = std::move(cb)](const ObjectArray& a) { TypedArgs::Call<Ts...>(cb, a); }), time,
            std::move(param));
    }

    // The pump: runs every event that is due, earliest first. A callback that throws is logged;
    // the events behind it wait for the next pump.
    void Update();
    // Drops every pending event without calling it.
    void Clear();

    size_t PendingCount() const;

private:
    struct SDCallbackInfo {
        int64_t nExecTime = 0; // due time, ms since 1970-01-01 00:00 UTC
        MyDelayCb pCB;
        ObjectArray Param;
    };
    using EventList = std::vector<SDCallbackInfo>;

    // Shared with a running pump, so that a callback that destroys the owner ends the pump cleanly.
    std::shared_ptr<EventList> _delayEventList;
};

} // namespace libCommon
