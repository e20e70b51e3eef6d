#pragma once
#include <cstdint>

namespace engine {

// Frame time, as the running Application sets it each frame. Seconds throughout.
class Time {
public:
    static constexpr float kFixedDeltaTime = 0.02f; // one physics step
    static constexpr float kMaxDeltaTime = 1.0f / 3.0f;

    // Seconds the current frame covers (clamped to kMaxDeltaTime); inside a fixed step, the step.
    static float deltaTime();
    static float fixedDeltaTime() { return kFixedDeltaTime; }
    // Seconds of frame time since the application started.
    static double time();
    // Seconds of clock time since start-up (virtual on a virtual clock).
    static double realtimeSinceStartup();
    static int64_t frameCount();

    // Used by Application only.
    static void BeginFrame(float delta);
    static void SetInFixedStep(bool inStep);
    static void Reset();
};

} // namespace engine
