#pragma once
#include <memory>

#include "engine/ui/Graphic.h"

namespace engine {

class Sprite;

// A sprite stretched over the element's rectangle, tinted by its colour; without a sprite the
// rectangle is filled with the colour. Filled images show only a part: a horizontal or vertical
// bar, or a radial 360° sweep around the centre, of fillAmount (0–1).
//
// In templates: "sprite" names a Sprite asset; "imageType" 0/"Simple" or 3/"Filled"; "fillMethod"
// 0/"Horizontal", 1/"Vertical" or 4/"Radial360"; "fillOrigin" (horizontal: 0 left, 1 right;
// vertical: 0 bottom, 1 top; radial: 0 bottom, 1 right, 2 top, 3 left); "fillClockwise".
class Image : public Graphic {
public:
    BP_TYPE_NAME("Image")

    enum class Type { Simple = 0, Filled = 3 };
    enum class FillMethod { Horizontal = 0, Vertical = 1, Radial360 = 4 };

    const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
    void setSprite(std::shared_ptr<Sprite> sprite) { sprite_ = std::move(sprite); }

    Type type() const { return type_; }
    void setType(Type t) { type_ = t; }
    FillMethod fillMethod() const { return fillMethod_; }
    void setFillMethod(FillMethod m) { fillMethod_ = m; }
    float fillAmount() const { return fillAmount_; }
    // Clamped to 0–1 (NaN counts as 0).
    void setFillAmount(float amount);
    int fillOrigin() const { return fillOrigin_; }
    // Out-of-range origins are logged and give the method's first origin.
    void setFillOrigin(int origin);
    bool fillClockwise() const { return fillClockwise_; }
    void setFillClockwise(bool cw) { fillClockwise_ = cw; }

    // Sizes the element to the sprite's pixels (100 pixels per world unit count as one canvas
    // unit each); nothing without a sprite.
    void SetNativeSize();

    void Draw(Renderer& renderer, const Mat4& toScreen, float opacity) override;
    // A complete fill of full alpha, in a plain colour or with a picture without transparent pixels.
    bool DrawsOpaque(float opacity) const override;
    void Reflect(FieldVisitor& v) override;

private:
    void DrawRadial(Renderer& renderer, const Mat4& toScreen, const Rect& r, const Color& c);

    std::shared_ptr<Sprite> sprite_;
    Type type_ = Type::Simple;
    FillMethod fillMethod_ = FillMethod::Radial360;
    float fillAmount_ = 1.0f;
    int fillOrigin_ = 0;
    bool fillClockwise_ = true;
};

} // namespace engine
