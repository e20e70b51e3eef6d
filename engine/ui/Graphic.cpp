#include "engine/ui/Graphic.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/ui/ComponentCast.h"
#include "engine/ui/RectTransform.h"

namespace engine {

RectTransform* Graphic::rectTransform() const {
    return gameObject() ? ComponentCast::To<RectTransform>(&gameObject()->transform()) : nullptr;
}

Color Graphic::DrawColor(float opacity) const {
    return {color_.r * tint_.r, color_.g * tint_.g, color_.b * tint_.b, color_.a * tint_.a * opacity};
}

void Graphic::Reflect(FieldVisitor& v) {
    Component::Reflect(v);
    v("color", color_);
    v("raycastTarget", raycastTarget);
}

} // namespace engine
