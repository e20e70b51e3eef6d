/*
 * Reflects the mask's one setting after the base component's fields.
 */
#include "engine/ui/Mask.h"

#include "engine/core/FieldVisitor.h"

namespace engine {

void Mask::Reflect(FieldVisitor& v) {
    Component::Reflect(v);
    v("showMaskGraphic", showMaskGraphic);
}

} // namespace engine
