// update_dispatch_ratio: one frame's Update calls over 10,000 active scene objects with one
// behaviour each, against a plain loop of the same virtual calls over a vector.
#include <memory>
#include <vector>

#include "BenchFigures.h"
#include "engine/core/Application.h"
#include "engine/core/Clock.h"

namespace {
constexpr int kObjects = 10000;

struct Counter : engine::Behaviour {
    BP_TYPE_NAME("Counter")
    void Update() override { ++count; }
    int64_t count = 0;
};

// Both loops call the very same behaviours, so they differ only in how calls are dispatched.
struct World {
    World() {
        engine::Clock::UseVirtual(true);
        for (int i = 0; i < kObjects; ++i) {
            auto c = engine::GameObject::Create("o")->AddComponent<Counter>();
            plain.push_back(c.Get());
        }
        app.Frame(); // runs Start once
    }
    engine::Application app;
    std::vector<engine::Behaviour*> plain;
};
World& TheWorld() {
    static World world;
    return world;
}

void EngineUpdate(benchmark::State& state) {
    World& w = TheWorld();
    for (auto _ : state) w.app.UpdateBehaviours();
}

void PlainLoop(benchmark::State& state) {
    World& w = TheWorld();
    for (auto _ : state)
        for (engine::Behaviour* b : w.plain) b->Update();
}
} // namespace

BENCHMARK(EngineUpdate);
BENCHMARK(PlainLoop);

int main(int argc, char** argv) {
    return bench::RunWithFigures(argc, argv, {{"update_dispatch_ratio", "EngineUpdate", "PlainLoop", 2.0}});
}
