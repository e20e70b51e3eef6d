/*
 * Supplies what drawable canvas elements share: the final draw colour, the way to the element's
 * rectangle, and the saved colour and raycast flag. The tint is multiplied in at draw time but not
 * reflected.
 */
#include "engine/ui/Graphic.h"

#include <string>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/ComponentCast.h"
#include "engine/ui/RectTransform.h"

namespace engine {

RectTransform* Graphic::rectTransform() const {
    return gameObject() ? ComponentCast::To<RectTransform>(&gameObject()->transform()) : nullptr;
}

// Alpha multiplies too: colour alpha 0.5 under opacity 0.5 gives 0.25 with a white tint.
Color Graphic::DrawColor(float opacity) const {
    return {color_.r * tint_.r, color_.g * tint_.g, color_.b * tint_.b, color_.a * tint_.a * opacity};
}

bool Graphic::DrawsOpaque(float) const {
    return false;
}

void Graphic::OnEnable() {
    if (rectTransform() || warned_) return;
    warned_ = true;
    Log::Error(
        std::string(TypeName()) + " on '" + gameObject()->name() +
        "' needs a RectTransform (\"rect\" in its template, or RectTransform::CreateUIObject); not drawn");
}

void Graphic::Reflect(FieldVisitor& v) {
    Component::Reflect(v);
    v("color", color_);
    v("raycastTarget", raycastTarget);
}

} // namespace engine
