#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/RegisterAnimComponents.h"
#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/render/RenderComponents.h"
#include "engine/serialize/ComponentRegistry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIComponents.h"
#include "src/app/Loading.h"

// A headless application on the virtual clock with a "Canvas", collecting logged errors.
struct LoadingHarness {
    LoadingHarness() {
        engine::Clock::UseVirtual(true);
        engine::Clock::Reset();
        previous = engine::Log::SetSink([this](engine::LogLevel level, const std::string& msg) {
            if (level == engine::LogLevel::Error) errors.push_back(msg);
        });
        engine::RegisterUIComponents();
        engine::RegisterAnimComponents();
        engine::RegisterRenderComponents();
        engine::ComponentRegistry::Register<Loading>();
        canvas = engine::RectTransform::CreateUIObject("Canvas");
        canvas->AddComponent<engine::Canvas>();
    }
    ~LoadingHarness() { engine::Log::SetSink(previous); }

    // Counted first, so a call made during the k-th frame sees frames == k.
    void Frame() {
        ++frames;
        app.Frame();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Runs frames until `done` holds, at most `limit`; true if it came.
    bool FramesUntil(const std::function<bool()>& done, int limit = 600) {
        for (int i = 0; i < limit && !done(); ++i) Frame();
        return done();
    }
    bool Logged(const std::string& part) const {
        for (auto& e : errors)
            if (e.find(part) != std::string::npos) return true;
        return false;
    }

    engine::Log::Sink previous;
    std::vector<std::string> errors;
    engine::Application app;
    engine::Ref<engine::GameObject> canvas;
    int frames = 0; // frames run (or running) since the harness was made
};
