/*
 * Supplies the engine tests with a component that logs its callbacks and a host that steps an
 * application frame by frame. Recorder writes into one journal shared by its instances, and
 * constructing a Headless empties it, so the Headless comes first in a test. Errors reach Headless
 * through a log sink that it installs and removes again.
 */
#pragma once
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Clock.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/Log.h"

// A behaviour that records each lifecycle call it receives, in order, into a shared journal.
class Recorder : public engine::Behaviour {
public:
    BP_TYPE_NAME("Recorder")
    static std::vector<std::string>& Journal() {
        // Being static inside an inline member function, the journal is one object for the whole
        // program, built on first use.
        static std::vector<std::string> journal;
        return journal;
    }
    void Note(const std::string& what) { Journal().push_back(gameObject()->name() + "." + what); }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); ++updates; }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void Reflect(engine::FieldVisitor& v) override {
        Behaviour::Reflect(v);
        v("speed", speed);
        v("label", label);
        v("points", points);
        v("target", target);
    }
    int updates = 0;
    float speed = 1.0f;
    std::string label;
    std::vector<engine::Vec2> points;
    engine::Ref<engine::GameObject> target;
};

// A headless application on the virtual clock that collects logged errors.
struct Headless {
    Headless() {
        engine::Clock::UseVirtual(true);
        engine::Clock::Reset();
        Recorder::Journal().clear();
        // The sink holds this, so a Headless must stay at its address while the sink is in place.
        previous = engine::Log::SetSink([this](engine::LogLevel level, const std::string& msg) {
            if (level == engine::LogLevel::Error) errors.push_back(msg);
        });
    }
    ~Headless() { engine::Log::SetSink(previous); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) app.Frame();
    }
    bool Logged(const std::string& part) const {
        for (auto& e : errors)
            if (e.find(part) != std::string::npos) return true;
        return false;
    }
    engine::Log::Sink previous;
    std::vector<std::string> errors;
    // The destructor body puts the old sink back before app is destroyed, so errors logged during
    // teardown are not collected.
    engine::Application app;
};
