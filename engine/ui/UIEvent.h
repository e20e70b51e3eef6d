#pragma once
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

// A list of listeners that a UI element calls (a button's onClick, a scroll view's
// onValueChanged). Listeners may add or remove listeners while being called: the call goes to
// the listeners present when it started, minus any removed meanwhile.
template <class... Args> class UIEvent {
public:
    using Listener = std::function<void(Args...)>;

    // Returns an id for RemoveListener; 0 (nothing added) for an empty function.
    int AddListener(Listener listener) {
        if (!listener) return 0;
        listeners_.push_back({++lastId_, std::move(listener)});
        return lastId_;
    }
    void RemoveListener(int id) {
        for (auto& l : listeners_)
            if (l.id == id) l.fn = nullptr;
        Compact();
    }
    void RemoveAllListeners() {
        for (auto& l : listeners_)
            l.fn = nullptr;
        Compact();
    }
    size_t listenerCount() const {
        size_t n = 0;
        for (auto& l : listeners_)
            n += l.fn ? 1 : 0;
        return n;
    }

    // A listener that throws is logged and the others still run.
    void Invoke(Args... args) {
        ++depth_;
        size_t count = listeners_.size();
        for (size_t i = 0; i < count && i < listeners_.size(); ++i) {
            Listener fn = listeners_[i].fn; // a listener may remove itself while it runs
            if (!fn) continue;
            try {
                fn(args...);
            } catch (const std::exception& e) {
                Log::Error(std::string("UI event listener failed: ") + e.what());
            } catch (...) {
                Log::Error("UI event listener failed");
            }
        }
        --depth_;
        Compact();
    }

private:
    struct Entry {
        int id;
        Listener fn;
    };
    void Compact() {
        if (depth_ > 0) return;
        std::erase_if(listeners_, [](const Entry& e) { return !e.fn; });
    }
    std::vector<Entry> listeners_;
    int lastId_ = 0;
    int depth_ = 0;
};

} // namespace engine
