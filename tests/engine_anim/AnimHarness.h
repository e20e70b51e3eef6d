/*
 * Switches the engine to a virtual clock starting from zero and records error messages, so a test
 * can step an exact number of frames and then ask what was logged. The log sink captures the
 * harness, which is why the destructor restores the previous one.
 */
#pragma once
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"

// A headless application on the virtual clock that collects logged errors.
struct AnimHarness {
    AnimHarness() {
        engine::Clock::UseVirtual(true);
        engine::Clock::Reset();
        previous = engine::Log::SetSink([this](engine::LogLevel level, const std::string& msg) {
            if (level == engine::LogLevel::Error) errors.push_back(msg);
        });
    }
    ~AnimHarness() { engine::Log::SetSink(previous); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            app.Frame();
    }
    bool Logged(const std::string& part) const {
        for (auto& e : errors)
            if (e.find(part) != std::string::npos) return true;
        return false;
    }
    engine::Log::Sink previous;
    std::vector<std::string> errors;
    engine::Application app;
};
