/*
 * Runs delayed tasks and the queued main-thread callbacks once per frame. Ensure keeps a single
 * dispatcher on an object that survives scene changes, After adds a timer, and Update counts the
 * timers down by frame time.
 */
#include "sdk/ads/AdDispatcher.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace adsdk {
namespace {
engine::Ref<AdDispatcher> g_dispatcher;
}

void RunMainThreadTasks(); // AdSdk.cpp

AdDispatcher* AdDispatcher::Ensure() {
    if (g_dispatcher) return g_dispatcher.Get();
    if (!engine::Application::HasCurrent()) return nullptr;
    engine::Ref<engine::GameObject> go = engine::GameObject::Create(kObjectName);
    engine::DontDestroyOnLoad(go.Get());
    g_dispatcher = go->AddComponent<AdDispatcher>();
    return g_dispatcher.Get();
}

void AdDispatcher::After(float seconds, std::function<void()> task) {
    _timers.push_back({seconds, std::move(task)});
}

void AdDispatcher::Update() {
    const float dt = engine::Time::deltaTime();
    // Due tasks are collected first and run after the loop, because a task may call After and grow
    // _timers while it is being walked.
    std::vector<std::function<void()>> due;
    for (size_t i = 0; i < _timers.size();) {
        _timers[i].remaining -= dt;
        if (_timers[i].remaining <= 0) {
            due.push_back(std::move(_timers[i].task));
            _timers.erase(_timers.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            // Advance only when nothing was erased; erasing moves the next timer into slot i.
            ++i;
        }
    }
    for (auto& task : due)
        task();
    // Comes after the timers, so a result that a due load posts for the main thread is delivered
    // in the same frame.
    RunMainThreadTasks();
}

} // namespace adsdk
