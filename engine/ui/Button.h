#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class Graphic;

// A clickable element. A click (press and release over the button, without the press turning
// into a drag) calls the onClick listeners, if the button is interactable: its own flag and
// every CanvasGroup above it allow it. The target graphic (the first Graphic on the button's
// object unless set) is tinted: normalColor at rest, pressedColor while pressed, disabledColor
// when not interactable; the tint multiplies the graphic's own colour.
class Button : public Behaviour, public PointerHandler {
public:
    BP_TYPE_NAME("Button")

    UIEvent<> onClick;

    bool interactable() const { return interactable_; }
    void setInteractable(bool on);
    // Own flag and the canvas groups above, and the component active and enabled.
    bool IsInteractable() const;
    bool isPressed() const { return pressed_; }

    Ref<Graphic> targetGraphic() const;
    void setTargetGraphic(Ref<Graphic> g);

    Color normalColor = Color::White();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    unsigned pointerEvents() const override { return kPress; }
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerClick(PointerEventData& e) override;

    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    void UpdateTint();

    bool interactable_ = true;
    bool pressed_ = false;
    Ref<Graphic> target_;
    mutable Ref<Graphic> defaultTarget_; // the object's own graphic, looked up once
};

} // namespace engine
