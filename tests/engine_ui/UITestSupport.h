#pragma once
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "engine/serialize/ComponentRegistry.h"
#include "engine/serialize/Instantiate.h"
#include "engine/serialize/Template.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerSource.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIComponents.h"

// A pointer the test moves by hand; pressed/released last one read.
struct HandPointer : engine::PointerSource {
    engine::PointerState state;
    engine::PointerState Read() override {
        engine::PointerState s = state;
        state.pressed = state.released = false;
        return s;
    }
};

// A headless application on the virtual clock with the UI event system, a canvas of the
// reference size and a log of errors.
struct UIFixture {
    // With realInput the pointer comes from engine Input, fed by an InputSystem (scripts).
    explicit UIFixture(bool realInput = false) {
        engine::Clock::UseVirtual(true);
        engine::Clock::Reset();
        engine::Input::Reset();
        engine::RegisterUIComponents();
        previous = engine::Log::SetSink([this](engine::LogLevel level, const std::string& msg) {
            if (level == engine::LogLevel::Error) errors.push_back(msg);
        });
        if (realInput) {
            input = std::make_shared<engine::InputSystem>();
            app.AddSystem(input);
            events = std::make_shared<engine::EventSystem>();
        } else {
            events = std::make_shared<engine::EventSystem>(pointer);
        }
        app.AddSystem(events);
        canvas = engine::RectTransform::CreateUIObject("Canvas");
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::CanvasScaler>();
    }
    ~UIFixture() { engine::Log::SetSink(previous); }

    engine::RectTransform& root() { return static_cast<engine::RectTransform&>(canvas->transform()); }

    // A UI object under `parent` (the canvas by default) with the given layout.
    engine::Ref<engine::GameObject> Element(const std::string& name, engine::Vec2 aMin, engine::Vec2 aMax,
                                            engine::Vec2 pivot, engine::Vec2 pos, engine::Vec2 sizeDelta,
                                            engine::Transform* parent = nullptr) {
        auto go = engine::RectTransform::CreateUIObject(name, parent ? parent : &canvas->transform());
        auto& rt = static_cast<engine::RectTransform&>(go->transform());
        rt.setAnchors(aMin, aMax);
        rt.setPivot(pivot);
        rt.setAnchoredPosition(pos);
        rt.setSizeDelta(sizeDelta);
        return go;
    }
    // A centred box of `size` at `pos` from the parent's centre, with an image.
    engine::Ref<engine::GameObject> Box(const std::string& name, engine::Vec2 pos, engine::Vec2 size,
                                        engine::Transform* parent = nullptr) {
        auto go = Element(name, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size, parent);
        go->AddComponent<engine::Image>();
        return go;
    }

    // One frame with the pointer pressed / moved / released at a screen point (top-left origin).
    void Press(engine::Vec2 p) {
        pointer->state = {p, true, true, false};
        app.Frame();
    }
    void Move(engine::Vec2 p) {
        pointer->state.position = p;
        app.Frame();
    }
    void Release(engine::Vec2 p) {
        pointer->state = {p, false, false, true};
        app.Frame();
    }
    void Tap(engine::Vec2 p) {
        Press(p);
        Release(p);
    }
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
    std::shared_ptr<HandPointer> pointer = std::make_shared<HandPointer>();
    std::shared_ptr<engine::InputSystem> input;
    std::shared_ptr<engine::EventSystem> events;
    engine::Ref<engine::GameObject> canvas;
};

inline engine::RectTransform& RT(const engine::Ref<engine::GameObject>& go) {
    return static_cast<engine::RectTransform&>(go->transform());
}
inline engine::RectTransform& RT(engine::GameObject* go) {
    return static_cast<engine::RectTransform&>(go->transform());
}

// A template from JSON text, with the test failing on a parse error.
inline std::shared_ptr<engine::Template> TemplateOf(const std::string& json) {
    auto t = engine::Template::Parse(json, "test template");
    EXPECT_TRUE(t) << json;
    return t;
}
