#pragma once
#include <memory>

#include "src/level/BaseObject.h"

namespace engine {
class AnimationClip;
}

// A wind zone: a picture ("helpimg/" + "helpImg", or the template's gusts) that pulses between
// full and 0.8 size once a second. It pushes nothing and has no collider, so it neither stops
// balls nor catches taps meant for the pieces under it.
class Wind : public BaseObject {
public:
    BP_TYPE_NAME("Wind")

    static constexpr const char* kClipName = "scale";

    // The looping clip "scale": local x and y scale 1 → 0.8 → 1 over one second.
    static std::shared_ptr<engine::AnimationClip> PulseClip();

    void Start() override;
    void onLoadData() override;
    // "helpImg" = the shown picture's name, then the base's keys.
    bool onMakeData() override;
};
