#pragma once
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "sdk/ads/AdSdk.h"
#include "src/libCommon/CompositeFormat.h"

// What every listener keeps: its placement, the manager's main thread, and the check of the
// calling thread that its texts report ("on main thread: True").
template <class T> class AdListenerBase {
public:
    AdListenerBase(std::weak_ptr<T> ad, std::thread::id mainThreadId)
        : _ad(std::move(ad)), _mainThreadId(mainThreadId) {}

protected:
    bool OnMain() const { return std::this_thread::get_id() == _mainThreadId; }
    std::string Flag() const { return OnMain() ? "True" : "False"; }
    // `format` with the thread flag as its last argument.
    std::string Fmt(const std::string& format, libCommon::ObjectArray args = {}) const {
        args.emplace_back(Flag());
        return libCommon::CompositeFormat::Format(format, args);
    }
    // Game state is touched on the main thread only: a callback from elsewhere is handed over.
    void Act(std::function<void(T&)> action) const {
        std::weak_ptr<T> weak = _ad;
        auto run = [weak, action] {
            if (auto ad = weak.lock()) action(*ad);
        };
        if (OnMain())
            run();
        else
            adsdk::AdSdk::Deliver(true, run);
    }

    std::weak_ptr<T> _ad;
    std::thread::id _mainThreadId;
};
