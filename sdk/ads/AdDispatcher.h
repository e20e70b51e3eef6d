#pragma once
#include <functional>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace adsdk {

// The layer's per-frame step on a persistent object "AdSdk": runs the callbacks posted for the
// main thread and the layer's frame-time timers (load times).
class AdDispatcher : public engine::Behaviour {
public:
    BP_TYPE_NAME("adsdk.AdDispatcher")

    static constexpr const char* kObjectName = "AdSdk";

    // The dispatcher, made on first use; null when no application runs.
    static AdDispatcher* Ensure();
    // `task` after `seconds` of frame time (0: next frame).
    void After(float seconds, std::function<void()> task);

    void Update() override;

private:
    struct Timer {
        float remaining;
        std::function<void()> task;
    };
    std::vector<Timer> _timers;
};

} // namespace adsdk
