/*
 * Registers polled tasks with the Application and advances them when their wait point comes round.
 */
#include "engine/core/Routine.h"

#include "engine/core/Application.h"

namespace engine {

std::shared_ptr<Routine> Routine::Start(Ref<Object> owner, Step step, RoutineWait first) {
    auto r = std::make_shared<Routine>();
    r->owner_ = std::move(owner);
    r->step_ = std::move(step);
    r->wait_ = first;
    Application::Current().AddRoutine(r);
    return r;
}

void Routine::Resume(RoutineWait point) {
    if (wait_ != point) return;
    // Checked before the step, so code that captured the owner does not run after its destruction.
    if (!owner_) {
        Stop();
        return;
    }
    wait_ = step_();
    if (wait_ == RoutineWait::Done) Stop();
}

} // namespace engine
