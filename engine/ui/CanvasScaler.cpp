/*
 * Works out the pixels per canvas unit for a screen and guards the values that go into it:
 * rejected sizes and factors are logged and leave the old value in place.
 */
#include "engine/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Log.h"

namespace engine {

void CanvasScaler::setReferenceResolution(Vec2 r) {
    // Negated so that NaN, for which both comparisons are false, is refused too.
    if (!(r.x >= 1 && r.y >= 1)) {
        Log::Error("CanvasScaler: reference resolution must be at least 1 x 1; kept " +
                   std::to_string(reference_.x) + " x " + std::to_string(reference_.y));
        return;
    }
    reference_ = r;
}

void CanvasScaler::setMatchWidthOrHeight(float m) {
    // A NaN or infinite blend becomes 0, which matches the width.
    match_ = std::isfinite(m) ? std::clamp(m, 0.0f, 1.0f) : 0.0f;
}

void CanvasScaler::setScaleFactor(float s) {
    if (!(s > 0) || !std::isfinite(s)) {
        Log::Error("CanvasScaler: scaleFactor must be positive; kept " + std::to_string(scaleFactor_));
        return;
    }
    scaleFactor_ = s;
}

float CanvasScaler::ScaleFor(Vec2 screen) const {
    if (mode_ == ScaleMode::ConstantPixelSize || !(screen.x > 0 && screen.y > 0)) return scaleFactor_;
    // Blending in log space makes 0.5 treat "twice as wide" and "half as high" alike.
    float logW = std::log2(screen.x / reference_.x);
    float logH = std::log2(screen.y / reference_.y);
    // With reference 1080 x 1920 and a 2160 x 1920 screen the logs are 1 and 0: match 0 gives 2,
    // match 1 gives 1, and 0.5 gives about 1.41.
    return std::exp2(logW + (logH - logW) * match_);
}

void CanvasScaler::Reflect(FieldVisitor& v) {
    Component::Reflect(v);
    int mode = static_cast<int>(mode_);
    // Fields are read into locals so that the setters check loaded values before they are stored.
    Vec2 reference = reference_;
    float match = match_, factor = scaleFactor_;
    v("uiScaleMode", mode);
    v("referenceResolution", reference);
    v("matchWidthOrHeight", match);
    v("scaleFactor", factor);
    if (!v.reading()) return;
    if (mode == 0 || mode == 1)
        mode_ = static_cast<ScaleMode>(mode);
    else
        Log::Error("CanvasScaler: unknown uiScaleMode " + std::to_string(mode) + "; kept the last one");
    if (reference != reference_) setReferenceResolution(reference);
    setMatchWidthOrHeight(match);
    if (factor != scaleFactor_) setScaleFactor(factor);
}

} // namespace engine
