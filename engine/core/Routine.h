#pragma once
#include <functional>
#include <memory>

#include "engine/core/Ref.h"

namespace engine {

// What a routine waits for before its step runs again.
enum class RoutineWait { NextFrame, EndOfFrame, FixedStep, Done };

// A polled task owned by an object: its step runs once per frame (or at the end of the frame,
// or after a physics step) until it returns Done. Waiting for a request or another routine is
// a step that returns NextFrame until the thing it waits for is done. It stops for good when
// its owner is destroyed; it keeps running while the owner is merely inactive.
class Routine {
public:
    using Step = std::function<RoutineWait()>;

    // Schedules `step`; its first run is at the next `first` point of the frame.
    static std::shared_ptr<Routine> Start(Ref<Object> owner, Step step, RoutineWait first = RoutineWait::NextFrame);

    bool done() const { return wait_ == RoutineWait::Done; }
    // Ends the routine and lets go of what its step captured (requests, callbacks).
    void Stop() {
        wait_ = RoutineWait::Done;
        step_ = nullptr;
    }
    RoutineWait waitingFor() const { return wait_; }

    // Runs the step if the routine waits for `point` and its owner is alive. Application only.
    void Resume(RoutineWait point);

private:
    Ref<Object> owner_;
    Step step_;
    RoutineWait wait_ = RoutineWait::NextFrame;
};

} // namespace engine
