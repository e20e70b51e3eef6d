#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// Sizes a root canvas for the screen. With ScaleWithScreenSize the canvas keeps the reference
// resolution's width (matchWidthOrHeight 0), height (1) or a blend in between, so layouts made
// for 1080 × 1920 fit any screen; ConstantPixelSize uses scaleFactor as it is.
class CanvasScaler : public Component {
public:
    BP_TYPE_NAME("CanvasScaler")

    enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };

    ScaleMode uiScaleMode() const { return mode_; }
    void setUiScaleMode(ScaleMode m) { mode_ = m; }
    // Canvas units (reference pixels) of the layout's design screen; both ≥ 1.
    Vec2 referenceResolution() const { return reference_; }
    void setReferenceResolution(Vec2 r);
    float matchWidthOrHeight() const { return match_; }
    void setMatchWidthOrHeight(float m);
    float scaleFactor() const { return scaleFactor_; }
    void setScaleFactor(float s);

    // Screen pixels per canvas unit for a screen of this size (pixels).
    float ScaleFor(Vec2 screenSize) const;

    void Reflect(FieldVisitor& v) override;

private:
    ScaleMode mode_ = ScaleMode::ScaleWithScreenSize;
    Vec2 reference_{1080, 1920};
    float match_ = 0.0f;
    float scaleFactor_ = 1.0f;
};

} // namespace engine
