#pragma once
#include "engine/core/Component.h"

namespace engine {

// Clips everything below its object to its rectangle (the rectangle's screen bounds; nested
// masks intersect). The pointer does not reach clipped-away parts. The object's own graphic
// draws unless showMaskGraphic is false.
class Mask : public Component {
public:
    BP_TYPE_NAME("Mask")

    bool showMaskGraphic = true;

    void Reflect(FieldVisitor& v) override;
};

} // namespace engine
