#pragma once
#include <string>

#include "engine/core/Ref.h"
#include "src/ui/BaseUI.h"

namespace engine {
class Text;
}

// The window after the last chapter: a message and the way home.
class UIGameEnd : public BaseUI {
public:
    BP_TYPE_NAME("UIGameEnd")

    // The message shown; set by the template.
    std::string _szInfo;
    engine::Ref<engine::Text> _text;

    void Start() override;
    void Reflect(engine::FieldVisitor& v) override;
};
