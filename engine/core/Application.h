#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/System.h"

namespace engine {

// The running engine: the loaded scenes, the lifecycle of every object, the frame loop and the
// systems that take part in it. Exactly one exists at a time (tests make one per test).
//
// One Frame(): input → fixed steps (FixedUpdate, systems' physics step) as many as the frame's
// time needs → Update → routines → polled systems → LateUpdate → draw → end-of-frame routines →
// end of frame (destroys that are due, a pending scene load).
class Application {
public:
    Application();
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application& Current();
    static bool HasCurrent();

    void Frame();
    // Runs frames until Quit() or, when maxFrames ≥ 0, that many frames.
    void Run(int64_t maxFrames = -1);
    void Quit() { quit_ = true; }
    // The Update phase of a frame alone, for measuring dispatch cost.
    void UpdateBehaviours();
    bool quitRequested() const { return quit_; }

    Scene& activeScene() { return *activeScene_; }
    Scene& persistentScene() { return *persistentScene_; }
    std::vector<Scene*> loadedScenes();

    void AddSystem(std::shared_ptr<System> system);
    template <class T>
    T* GetSystem() const {
        for (auto& s : systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }

    // Object lifetime.
    void Destroy(Object* object, int64_t delayMs = 0);
    void DestroyImmediate(Object* object);
    void DontDestroyOnLoad(GameObject* object);
    void LoadScene(const std::string& name) { pendingScene_ = name; }

    // Called by scene objects and components when their state changes.
    void RefreshActive(GameObject& object);
    void ActivateComponent(Component& c);
    void SyncEnabled(Component& c);
    void AddRoutine(std::shared_ptr<Routine> routine) { routines_.push_back(std::move(routine)); }

    size_t liveBehaviourCount() const { return liveCount_; }

private:
    void DeactivateComponent(Component& c);
    void Register(Behaviour& b);
    void Unregister(Behaviour& b);
    void FlushStarts();
    template <class F>
    void ForEachLive(Behaviour::Phase phase, F call);
    void RunRoutines(RoutineWait point);
    void EndOfFrame();
    void DestroyNow(Object* object);
    void DestroyTree(GameObject& g);
    void SwitchScene();
    void Compact();

    std::unique_ptr<Scene> activeScene_;
    std::unique_ptr<Scene> persistentScene_;
    std::vector<std::shared_ptr<System>> systems_;
    // Per phase, the active and enabled behaviours with work in it; nullptr = removed.
    std::array<std::vector<Behaviour*>, Behaviour::kPhaseCount> live_;
    std::array<size_t, Behaviour::kPhaseCount> holes_{};
    size_t liveCount_ = 0;
    std::vector<Ref<Behaviour>> pendingStart_;
    std::vector<std::shared_ptr<Routine>> routines_;
    struct PendingDestroy {
        Ref<Object> object;
        double dueTime; // frame time in seconds
    };
    std::vector<PendingDestroy> pendingDestroy_;
    std::vector<std::shared_ptr<Object>> graveyard_; // kept until the end of the frame
    std::string pendingScene_;
    double fixedAccumulator_ = 0.0;
    int64_t lastRealMicros_ = -1;
    bool quit_ = false;
};

// Free forms of the lifetime calls, as game code writes them.
void Destroy(Object* object, int64_t delayMs = 0);
void Destroy(const Ref<Object>& object, int64_t delayMs = 0);
void DestroyImmediate(Object* object);
void DontDestroyOnLoad(GameObject* object);

} // namespace engine
