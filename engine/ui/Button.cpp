/*
 * Shows a button's state as a tint on its target graphic and turns pointer clicks into onClick
 * calls. The colour is worked out afresh from the own flag, the canvas groups and pressed_ by
 * UpdateTint, which the setters, the release and each LateUpdate go through.
 */
#include "engine/ui/Button.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace engine {

void Button::setInteractable(bool on) {
    interactable_ = on;
    // Drops a press in progress, so switching the button back on does not bring pressedColor back.
    if (!on) pressed_ = false;
    UpdateTint();
}

bool Button::IsInteractable() const {
    return interactable_ && isActiveAndEnabled() && CanvasGroup::InteractableAt(gameObject());
}

Ref<Graphic> Button::targetGraphic() const {
    if (target_) return target_;
    if (!defaultTarget_ && gameObject()) defaultTarget_ = gameObject()->GetComponent<Graphic>();
    return defaultTarget_;
}

void Button::setTargetGraphic(Ref<Graphic> g) {
    // Must run before target_ changes, since targetGraphic() reads it; otherwise the old graphic
    // would keep the button's tint.
    if (Graphic* old = targetGraphic().Get(); old && !(g == old)) old->setTint(Color::White());
    target_ = std::move(g);
    UpdateTint();
}

void Button::OnPointerDown(PointerEventData&) {
    if (!IsInteractable()) return;
    pressed_ = true;
    if (Graphic* g = targetGraphic().Get()) g->setTint(pressedColor);
}

void Button::OnPointerUp(PointerEventData&) {
    // No IsInteractable() check here: a button turned off mid-press must still lose the flag.
    pressed_ = false;
    UpdateTint();
}

void Button::OnPointerClick(PointerEventData&) {
    if (!IsInteractable()) return;
    onClick.Invoke();
}

void Button::UpdateTint() {
    Graphic* g = targetGraphic().Get();
    if (!g) return;
    // Comes before the disabled case because IsInteractable() is also false for an inactive
    // button.
    if (!isActiveAndEnabled())
        g->setTint(Color::White());
    else if (!IsInteractable())
        g->setTint(disabledColor);
    else
        g->setTint(pressed_ ? pressedColor : normalColor);
}

void Button::OnEnable() {
    UpdateTint();
}

void Button::OnDisable() {
    pressed_ = false;
    if (Graphic* g = targetGraphic().Get()) g->setTint(Color::White());
}

// Canvas groups above can change at any time; follow them.
void Button::LateUpdate() {
    UpdateTint();
}

void Button::Reflect(FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("interactable", interactable_);
    v("targetGraphic", target_);
    v("normalColor", normalColor);
    v("pressedColor", pressedColor);
    v("disabledColor", disabledColor);
}

} // namespace engine
