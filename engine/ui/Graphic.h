#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Rect.h"

namespace engine {

class Renderer;
class RectTransform;

// Something a canvas draws in its element's rectangle (Image, Text). `color` is the element's
// own colour; the tint (set by a Button on its target graphic) and the canvas groups above
// multiply it when drawn. raycastTarget makes the element catch the pointer.
class Graphic : public Component {
public:
    const char* TypeName() const override { return "Graphic"; }

    const Color& color() const { return color_; }
    void setColor(const Color& c) { color_ = c; }
    bool raycastTarget = true;

    // The selectable state's multiplier (not serialized; a Button owns it).
    const Color& tint() const { return tint_; }
    void setTint(const Color& c) { tint_ = c; }

    RectTransform* rectTransform() const;

    // Draws the element. `toScreen` maps its own space (canvas units, y up) to reference pixels
    // (origin top-left); `opacity` is what the canvas groups above leave (0–1).
    virtual void Draw(Renderer& renderer, const Mat4& toScreen, float opacity) = 0;
    // True when Draw at this opacity paints its whole rectangle with full alpha, hiding what lies
    // beneath it. False whenever unsure.
    virtual bool DrawsOpaque(float opacity) const;

    void Reflect(FieldVisitor& v) override;
    // Logs, once per component, an element without a RectTransform (it is never drawn).
    void OnEnable() override;

protected:
    // color × tint × opacity.
    Color DrawColor(float opacity) const;

private:
    Color color_ = Color::White();
    Color tint_ = Color::White();
    bool warned_ = false;
};

} // namespace engine
