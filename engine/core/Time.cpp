/*
 * Keeps one shared frame clock: BeginFrame advances it, SetInFixedStep switches what deltaTime
 * reports, and Reset starts it over.
 */
#include "engine/core/Time.h"

#include "engine/core/Clock.h"

namespace engine {
namespace {
struct TimeState {
    float delta = 0.0f;
    double time = 0.0;
    int64_t frames = 0;
    bool inFixedStep = false;
    double startSeconds = 0.0;
};
TimeState& State() {
    static TimeState state;
    return state;
}
} // namespace

float Time::deltaTime() { return State().inFixedStep ? kFixedDeltaTime : State().delta; }
double Time::time() { return State().time; }
double Time::realtimeSinceStartup() { return Clock::SecondsSinceStart() - State().startSeconds; }
int64_t Time::frameCount() { return State().frames; }

void Time::BeginFrame(float delta) {
    State().delta = delta > kMaxDeltaTime ? kMaxDeltaTime : delta;
    // Sums the clamped delta, so a 0.5 s hitch adds only a third of a second here, while
    // realtimeSinceStartup follows the clock itself.
    State().time += State().delta;
    ++State().frames;
}

void Time::SetInFixedStep(bool inStep) { State().inFixedStep = inStep; }

void Time::Reset() {
    State() = TimeState{};
    State().startSeconds = Clock::SecondsSinceStart();
}

} // namespace engine
