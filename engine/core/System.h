#pragma once

namespace engine {

class Scene;

// A subsystem that takes part in the frame (input, physics, drawing, web polling). Systems run
// in the order they were added to the Application.
class System {
public:
    virtual ~System() = default;
    virtual void OnInput() {}
    // After FixedUpdate of all behaviours, once per physics step.
    virtual void OnFixedStep() {}
    // After Update and the frame's routines: web requests and other polled work.
    virtual void OnPoll() {}
    virtual void OnDraw() {}
    virtual void OnEndOfFrame() {}
    // Around a scene change: before the old scene's objects are destroyed, after the new one's exist.
    virtual void OnSceneUnloading(Scene& /*old*/) {}
    virtual void OnSceneLoaded(Scene& /*scene*/) {}
};

} // namespace engine
