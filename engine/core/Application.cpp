/*
 * Runs the game loop and carries scene objects through their life, from Awake, OnEnable and Start
 * to OnDisable and OnDestroy. Activation changes flow down the object tree and end in Register and
 * Unregister, which maintain one list per phase for Frame to walk. During the loops those lists
 * are not shrunk: leavers become null holes, and destroyed scene objects and components wait in
 * graveyard_, so pointers in use stay valid. EndOfFrame then carries out due destructions and a
 * requested scene switch, closes the holes and frees the graveyard.
 */
#include "engine/core/Application.h"

#include <algorithm>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"

namespace engine {
namespace {
Application* g_current = nullptr;
// Marks a behaviour that has no place in a phase's list.
constexpr size_t kNoSlot = static_cast<size_t>(-1);
} // namespace

Application::Application()
    : activeScene_(std::make_unique<Scene>("Untitled")),
      persistentScene_(std::make_unique<Scene>("DontDestroyOnLoad", true)) {
    if (g_current) Log::Error("a second Application was created; the first one is replaced");
    g_current = this;
    Time::Reset();
}

Application::~Application() {
    // Objects go first, while the systems still exist and g_current is still set, because their
    // OnDisable and OnDestroy callbacks may use both.
    for (Scene* s : loadedScenes()) {
        auto roots = s->roots();
        for (auto& r : roots) DestroyNow(r.get());
    }
    graveyard_.clear();
    routines_.clear();
    systems_.clear();
    // A newer Application may have taken over; its registration must survive this destructor.
    if (g_current == this) g_current = nullptr;
}

Application& Application::Current() {
    if (!g_current) {
        Log::Error("no Application exists; scene objects need one");
        std::abort();
    }
    return *g_current;
}

bool Application::HasCurrent() { return g_current != nullptr; }

// The pointers are borrowed: the first one goes stale when SwitchScene replaces the active scene.
std::vector<Scene*> Application::loadedScenes() { return {activeScene_.get(), persistentScene_.get()}; }

void Application::AddSystem(std::shared_ptr<System> system) { systems_.push_back(std::move(system)); }

// ---- lifecycle ----

void Application::RefreshActive(GameObject& g) {
    // Uses the parent's cached flag, so a parent must be refreshed before its children. If the
    // result is unchanged, the subtree is skipped, since nothing it inherits has changed.
    bool want = g.scene_ && g.activeSelf_ && !g.IsDestroyed() && (!g.parent_ || g.parent_->activeInHierarchy_);
    if (want == g.activeInHierarchy_) return;
    g.activeInHierarchy_ = want;
    auto components = g.components_; // callbacks may add or remove components
    for (auto& c : components) {
        if (want) ActivateComponent(*c);
        else DeactivateComponent(*c);
    }
    // Copied because the callbacks may reparent; a child that has moved elsewhere by its turn is
    // left alone.
    auto children = g.children_;
    for (auto& child : children)
        if (child->parent_ == &g) RefreshActive(*child);
}

// Awake runs once, on first activation, even for a disabled component; OnEnable also needs
// enabled_.
void Application::ActivateComponent(Component& c) {
    GameObject* g = c.gameObject_;
    if (c.IsDestroyed() || !g || !g->activeInHierarchy_) return;
    if (!c.awoken_) {
        c.awoken_ = true;
        c.Awake();
        if (c.IsDestroyed() || !g->activeInHierarchy_) return; // Awake may switch its object off
    }
    if (c.enabled_ && !c.enableCalled_) {
        // Set before the callback so that a nested activation cannot call OnEnable twice. OnEnable
        // may also switch the component off again, hence the second look at the flag before
        // registering.
        c.enableCalled_ = true;
        c.OnEnable();
        if (c.IsBehaviour() && c.enableCalled_) Register(static_cast<Behaviour&>(c));
    }
}

void Application::DeactivateComponent(Component& c) {
    // Pairs each OnDisable with an earlier OnEnable; a component that was never enabled gets
    // neither.
    if (!c.enableCalled_) return;
    c.enableCalled_ = false;
    if (c.IsBehaviour()) Unregister(static_cast<Behaviour&>(c));
    c.OnDisable();
}

void Application::SyncEnabled(Component& c) {
    if (c.enabled_ && c.gameObject_ && c.gameObject_->activeInHierarchy_) ActivateComponent(c);
    else DeactivateComponent(c);
}

// Only started behaviours are in the live list, so the frame loops need no per-call check.
void Application::Register(Behaviour& b) {
    if (b.listed_) return;
    // A behaviour that has not started is only queued here; FlushStarts calls Start and then
    // registers it again, which puts it in the lists.
    if (!b.started_) {
        if (!b.startQueued_) {
            b.startQueued_ = true;
            pendingStart_.push_back(RefTo(&b));
        }
        return;
    }
    b.listed_ = true;
    ++liveCount_;
    for (size_t k = 0; k < Behaviour::kPhaseCount; ++k) {
        // idle_ has one bit per phase; a set bit keeps the behaviour out of that phase's list.
        if (b.idle_ & (1u << k)) continue;
        b.slots_[k] = live_[k].size();
        live_[k].push_back(&b);
    }
}

void Application::Unregister(Behaviour& b) {
    if (!b.listed_) return;
    b.listed_ = false;
    --liveCount_;
    for (size_t k = 0; k < Behaviour::kPhaseCount; ++k) {
        if (b.slots_[k] == kNoSlot) continue;
        // Leaves a hole instead of erasing, so other slots and a running loop stay correct: taking
        // B from [A, B, C] gives [A, null, C], and C keeps slot 2.
        live_[k][b.slots_[k]] = nullptr;
        b.slots_[k] = kNoSlot;
        ++holes_[k];
    }
}

void Application::FlushStarts() {
    // Start may queue further behaviours; the loop repeats until those have started too.
    while (!pendingStart_.empty()) {
        auto batch = std::move(pendingStart_);
        pendingStart_.clear();
        for (auto& ref : batch) {
            Behaviour* b = ref.Get();
            if (!b) continue;
            b->startQueued_ = false;
            // One switched off while waiting is dropped unstarted; with startQueued_ cleared,
            // enabling it later queues it again.
            if (b->started_ || !b->isActiveAndEnabled()) continue;
            b->started_ = true;
            b->Start();
            if (b->isActiveAndEnabled() && b->enableCalled_) Register(*b);
        }
    }
}

template <class F>
void Application::ForEachLive(Behaviour::Phase phase, F call) {
    // Behaviours switched on during the loop wait for the next frame; ones switched off are skipped.
    // The list is indexed afresh after each call, as a call may register others (and grow it).
    std::vector<Behaviour*>& list = live_[phase];
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = list[i];
        if (!b) continue;
        call(*b);
        // Still in its place, the behaviour is alive (a destroyed one is taken out of the list).
        if (list[i] == b && (b->idle_ & (1u << phase))) {
            // Only this phase's entry is given up; the behaviour stays listed for its other
            // phases.
            list[i] = nullptr;
            b->slots_[phase] = kNoSlot;
            ++holes_[phase];
        }
    }
}

// ---- frame ----

void Application::Frame() {
    double delta;
    if (Clock::IsVirtual()) {
        Clock::AdvanceFrame();
        delta = 1.0 / 60.0;
    } else {
        int64_t now = Clock::UtcMicros();
        // A negative lastRealMicros_ means no earlier frame to measure from, so one sixtieth of a
        // second is assumed.
        delta = lastRealMicros_ < 0 ? 1.0 / 60.0 : static_cast<double>(now - lastRealMicros_) / 1e6;
        lastRealMicros_ = now;
    }
    Time::BeginFrame(static_cast<float>(delta));
    for (auto& s : systems_) s->OnInput();
    FlushStarts();

    // The cap keeps a long stall from causing a burst of fixed steps. The remainder carries over:
    // with a step of 0.02, a delta of 0.05 runs two steps and leaves 0.01.
    fixedAccumulator_ += std::min(delta, static_cast<double>(Time::kMaxDeltaTime));
    const double step = Time::kFixedDeltaTime;
    // The small tolerance stops rounding in the sum from postponing a step that is due.
    while (fixedAccumulator_ + 1e-9 >= step) {
        fixedAccumulator_ -= step;
        Time::SetInFixedStep(true);
        ForEachLive(Behaviour::kFixedUpdate, [](Behaviour& b) { b.FixedUpdate(); });
        for (auto& s : systems_) s->OnFixedStep();
        RunRoutines(RoutineWait::FixedStep);
        Time::SetInFixedStep(false);
        FlushStarts();
    }

    UpdateBehaviours();
    RunRoutines(RoutineWait::NextFrame);
    for (auto& s : systems_) s->OnPoll();
    ForEachLive(Behaviour::kLateUpdate, [](Behaviour& b) { b.LateUpdate(); });
    for (auto& s : systems_) s->OnDraw();
    RunRoutines(RoutineWait::EndOfFrame);
    EndOfFrame();
}

void Application::UpdateBehaviours() {
    ForEachLive(Behaviour::kUpdate, [](Behaviour& b) { b.Update(); });
}

void Application::Run(int64_t maxFrames) {
    // A negative maxFrames means no limit. quit_ is looked at between frames, so a frame under way
    // is completed.
    for (int64_t i = 0; !quit_ && (maxFrames < 0 || i < maxFrames); ++i) Frame();
}

void Application::RunRoutines(RoutineWait point) {
    const size_t n = routines_.size(); // routines started now first run at the next point
    for (size_t i = 0; i < n; ++i) {
        // A copy, because Resume may start routines and make the vector move its elements.
        auto r = routines_[i];
        r->Resume(point);
    }
}

void Application::EndOfFrame() {
    for (auto& s : systems_) s->OnEndOfFrame();
    // Taken out first, since destruction callbacks may add to the list; what they add waits for
    // the next frame's end, even with no delay.
    auto pending = std::move(pendingDestroy_);
    pendingDestroy_.clear();
    for (auto& p : pending) {
        if (!p.object) continue;
        if (p.dueTime <= Time::time() + 1e-9) DestroyNow(p.object.Get());
        else pendingDestroy_.push_back(p);
    }
    if (!pendingScene_.empty()) SwitchScene();
    // Done after the scene switch, so routines that finished during it are removed as well.
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](auto& r) { return r->done(); }),
                    routines_.end());
    Compact();
    graveyard_.clear();
}

void Application::Compact() {
    for (size_t k = 0; k < Behaviour::kPhaseCount; ++k) {
        if (holes_[k] == 0) continue;
        std::vector<Behaviour*>& list = live_[k];
        size_t out = 0;
        for (Behaviour* b : list) {
            if (!b) continue;
            // Keeps the order and updates each slot to match: [A, null, C] becomes [A, C], and C
            // moves from slot 2 to 1. Running this inside ForEachLive would shift entries under
            // its index.
            b->slots_[k] = out;
            list[out++] = b;
        }
        list.resize(out);
        holes_[k] = 0;
    }
}

// ---- destruction and scenes ----

void Application::Destroy(Object* object, int64_t delayMs) {
    if (!object || object->IsDestroyed()) return;
    // Delays are milliseconds and due times seconds: 500 asked at time 2.0 is due at 2.5. Negative
    // delays count as 0, which means the end of this frame.
    pendingDestroy_.push_back({RefTo(object), Time::time() + static_cast<double>(std::max<int64_t>(delayMs, 0)) / 1000.0});
}

void Application::DestroyImmediate(Object* object) { DestroyNow(object); }

void Application::DestroyNow(Object* object) {
    if (!object || object->IsDestroyed()) return;
    if (auto* g = dynamic_cast<GameObject*>(object)) {
        if (g->activeInHierarchy_) {
            // Clearing activeSelf_ makes RefreshActive switch off the whole subtree, so its
            // OnDisable calls come before the first OnDestroy.
            g->activeSelf_ = false;
            RefreshActive(*g); // OnDisable down the tree
        }
        DestroyTree(*g);
        if (auto keep = g->DetachFromOwner()) graveyard_.push_back(keep);
        return;
    }
    if (auto* c = dynamic_cast<Component*>(object)) {
        if (dynamic_cast<Transform*>(c)) {
            Log::Error("a Transform cannot be destroyed; destroy its object instead");
            return;
        }
        DeactivateComponent(*c);
        // A component that never had Awake gets no OnDestroy either.
        if (c->awoken_) c->OnDestroy();
        c->MarkDestroyed();
        if (GameObject* g = c->gameObject_) {
            // Takes a share before RemoveComponent drops the object's own, so the component
            // outlives a callback of its own that may be running.
            graveyard_.push_back(c->shared_from_this());
            g->RemoveComponent(c);
        }
        return;
    }
    object->MarkDestroyed(); // assets and other plain objects: references to them go false
}

void Application::DestroyTree(GameObject& g) {
    for (auto& c : g.components_) {
        if (c->IsDestroyed()) continue;
        if (c->awoken_) c->OnDestroy();
        c->MarkDestroyed();
    }
    g.MarkDestroyed();
    // Parents are marked before their children. Only the top object is detached, by DestroyNow;
    // the rest stay attached below it.
    auto children = g.children_;
    for (auto& child : children) DestroyTree(*child);
}

void Application::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    // The whole tree moves, so calling this on a child also keeps its root and siblings.
    GameObject* root = object->root();
    if (root->scene_ == persistentScene_.get()) return;
    std::shared_ptr<GameObject> keep = root->scene_ ? root->scene_->RemoveRoot(root) : nullptr;
    if (!keep) {
        Log::Error("DontDestroyOnLoad: '" + root->name() + "' is not in a scene");
        return;
    }
    persistentScene_->AddRoot(keep);
}

void Application::SwitchScene() {
    std::string name = std::move(pendingScene_);
    // Cleared before any callback runs, so a scene requested during unloading or loading is kept
    // for the next frame's end.
    pendingScene_.clear();
    for (auto& s : systems_) s->OnSceneUnloading(*activeScene_);
    auto roots = activeScene_->roots();
    for (auto& r : roots) DestroyNow(r.get());
    auto old = std::move(activeScene_);
    activeScene_ = std::make_unique<Scene>(name);
    // Destroyed objects are released while the old scene still exists; only then is the scene
    // itself freed.
    graveyard_.clear();
    old.reset();
    if (!SceneManager::LoadInto(name, *activeScene_)) Log::Error("scene '" + name + "' could not be loaded; it stays empty");
    for (auto& s : systems_) s->OnSceneLoaded(*activeScene_);
}

// These free functions go through Current(), which aborts when no Application exists.
void Destroy(Object* object, int64_t delayMs) { Application::Current().Destroy(object, delayMs); }
void Destroy(const Ref<Object>& object, int64_t delayMs) { Application::Current().Destroy(object.Get(), delayMs); }
void DestroyImmediate(Object* object) { Application::Current().DestroyImmediate(object); }
void DontDestroyOnLoad(GameObject* object) { Application::Current().DontDestroyOnLoad(object); }

} // namespace engine
