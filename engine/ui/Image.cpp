/*
 * Turns a sprite or a plain colour into one quad, or into a triangle fan for a partial radial
 * fill. Draw takes the rectangle from the RectTransform, trims it and the sprite's pixel area by
 * the same fraction, and maps the corners to the screen. Reflect passes the loaded fill amount and
 * origin through the public setters, so templates obey the same limits as code.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {
Vec2 ToScreen(const Mat4& m, float x, float y) {
    return Vec2(m * Vec4(x, y, 0.0f, 1.0f));
}

int OriginCount(Image::FillMethod m) {
    return m == Image::FillMethod::Radial360 ? 4 : 2;
}

// Names or numbers, as people write them in templates.
template <class E>
bool ReadEnum(const nlohmann::json& j, std::initializer_list<std::pair<const char*, int>> names, E& out) {
    // A number counts only if it is among the listed values. On failure `out` keeps its old value
    // and the caller chooses the fallback.
    if (j.is_number()) {
        auto read = Json::ToInt<int>(j);
        if (!read) return false;
        int n = *read;
        for (auto& [name, value] : names)
            if (value == n) {
                out = static_cast<E>(n);
                return true;
            }
        return false;
    }
    if (j.is_string()) {
        for (auto& [name, value] : names)
            if (j.get<std::string>() == name) {
                out = static_cast<E>(value);
                return true;
            }
    }
    return false;
}
} // namespace

void Image::setFillAmount(float amount) {
    // NaN needs its own test: comparisons with it are false, so std::clamp would let it through.
    fillAmount_ = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

// The origin is checked against the fill method in force at the call, so set the method first: 3
// is valid for Radial360 but becomes 0 under Horizontal.
void Image::setFillOrigin(int origin) {
    if (origin < 0 || origin >= OriginCount(fillMethod_)) {
        Log::Error("Image: fill origin " + std::to_string(origin) +
                   " does not exist for this fill method; 0 used");
        origin = 0;
    }
    fillOrigin_ = origin;
}

void Image::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (!sprite_ || !rt) return;
    // A sprite 64 pixels wide at 50 pixels per unit becomes 64 / 0.5 = 128 canvas units wide.
    float perUnit = sprite_->pixelsPerUnit() / 100.0f;
    rt->setSize({sprite_->rect().w / perUnit, sprite_->rect().h / perUnit});
}

void Image::Draw(Renderer& renderer, const Mat4& m, float opacity) {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    Color c = DrawColor(opacity);
    if (c.a <= 0.0f) return;
    const Rect rc = rt->layoutRect();
    Texture* tex = sprite_ ? sprite_->texture().get() : nullptr;
    PixelRect src = sprite_ ? sprite_->rect() : PixelRect{0, 0, 1, 1};
    Rect part = rc;
    if (type_ == Type::Filled) {
        float f = fillAmount_;
        if (f <= 0.0f) return;
        // A complete radial fill falls through to the plain quad, with `part` still the whole
        // rectangle.
        if (fillMethod_ == FillMethod::Radial360 && f < 1.0f) {
            DrawRadial(renderer, m, rc, c);
            return;
        }
        if (fillMethod_ == FillMethod::Horizontal) {
            float w = rc.width * f;
            if (fillOrigin_ == 0)
                part = {rc.x, rc.y, w, rc.height};
            else
                part = {rc.xMax() - w, rc.y, w, rc.height};
            // The shift needs the full width, so it comes before the scaling: with src.w 80 and f
            // 0.25, x moves by 60 and the last 20 pixels remain.
            if (fillOrigin_ != 0) src.x += src.w * (1.0f - f);
            src.w *= f;
        } else if (fillMethod_ == FillMethod::Vertical) {
            float h = rc.height * f;
            // Texture rows run downwards, layout upwards.
            if (fillOrigin_ == 0) {
                part = {rc.x, rc.y, rc.width, h};
                src.y += src.h * (1.0f - f);
            } else {
                // The top part shows the first texture rows, so src.y stays put.
                part = {rc.x, rc.yMax() - h, rc.width, h};
            }
            src.h *= f;
        }
    }
    std::array<Vec2, 4> corners{ToScreen(m, part.xMin(), part.yMax()), ToScreen(m, part.xMax(), part.yMax()),
                                ToScreen(m, part.xMax(), part.yMin()), ToScreen(m, part.xMin(), part.yMin())};
    renderer.DrawQuad(tex, src, corners, c);
}

bool Image::DrawsOpaque(float opacity) const {
    if (!rectTransform() || DrawColor(opacity).a < 1.0f) return false;
    if (type_ == Type::Filled && fillAmount_ < 1.0f) return false;
    if (!sprite_) return true;
    const Texture* tex = sprite_->texture().get();
    // A sprite whose texture is absent or has no size does not count as covering.
    return tex && tex->width() > 0 && tex->height() > 0 && tex->opaque();
}

// Builds a fan from the centre through the start angle, the corners passed and the end angle.
// Origin 2, clockwise, amount 0.25 starts at 90°, passes the corner at 45° and ends at 0°: two
// triangles.
void Image::DrawRadial(Renderer& renderer, const Mat4& m, const Rect& rc, const Color& c) {
    // The sweep is measured in the rectangle's normalised square, so 1/8 from the top reaches
    // a corner whatever the rectangle's proportions.
    static constexpr float kStart[4] = {-90.0f, 0.0f, 90.0f, 180.0f}; // bottom, right, top, left
    const float dir = fillClockwise_ ? -1.0f : 1.0f;
    const float start = kStart[fillOrigin_];
    const float sweep = 360.0f * fillAmount_;
    std::vector<float> angles{start};
    // Corners of the square sit at 45° + k·90°; include those the sweep passes.
    for (int k = -8; k <= 8; ++k) {
        float corner = 45.0f + 90.0f * static_cast<float>(k);
        float along = (corner - start) * dir;
        // A corner right at the end of the sweep is left out, since the end angle added below
        // yields the same point; amount 0.125 from the top is such a case.
        if (along > 1e-4f && along < sweep - 1e-4f) angles.push_back(corner);
    }
    // The loop finds corners by rising angle, but the fan needs them in sweep order: clockwise
    // from 90°, 45° must come before -45°. The start angle stays first.
    std::sort(angles.begin() + 1, angles.end(),
              [&](float a, float b) { return (a - start) * dir < (b - start) * dir; });
    angles.push_back(start + dir * sweep);

    const Texture* tex = sprite_ ? sprite_->texture().get() : nullptr;
    PixelRect src = sprite_ ? sprite_->rect() : PixelRect{0, 0, 1, 1};
    float tw = tex ? static_cast<float>(tex->width()) : 1.0f;
    float th = tex ? static_cast<float>(tex->height()) : 1.0f;
    auto vertexAt = [&](Vec2 n) { // n in the normalised square −1…1
        float fx = (n.x + 1.0f) * 0.5f, fy = (n.y + 1.0f) * 0.5f;
        Vertex v;
        v.position = ToScreen(m, rc.x + fx * rc.width, rc.y + fy * rc.height);
        v.color = c;
        // Layout y grows upwards and texture rows run downwards, hence 1 - fy.
        v.uv = {(src.x + fx * src.w) / tw, (src.y + (1.0f - fy) * src.h) / th};
        return v;
    };
    std::vector<Vertex> verts;
    std::vector<int> indices;
    verts.reserve(angles.size() + 1);
    verts.push_back(vertexAt({0, 0}));
    for (float a : angles) {
        float rad = a * kDeg2Rad;
        Vec2 d{std::cos(rad), std::sin(rad)};
        // Dividing by the larger component pushes the direction out to the square's edge: 45°
        // gives (1, 1). That component is at least about 0.7, so the division is never by zero.
        verts.push_back(vertexAt(d / std::max(std::abs(d.x), std::abs(d.y))));
    }
    for (int i = 1; i + 1 < static_cast<int>(verts.size()); ++i) {
        indices.push_back(0);
        indices.push_back(i);
        indices.push_back(i + 1);
    }
    renderer.DrawTriangles(const_cast<Texture*>(tex), verts, indices);
}

void Image::Reflect(FieldVisitor& v) {
    Graphic::Reflect(v);
    v("sprite", sprite_);
    // Held as JSON so that reading can accept either a name or a number; writing gives numbers.
    nlohmann::json type = static_cast<int>(type_), method = static_cast<int>(fillMethod_);
    float amount = fillAmount_;
    int origin = fillOrigin_;
    // Not "type": that key of a template's component entry is the component's own type name.
    v("imageType", type);
    v("fillMethod", method);
    v("fillAmount", amount);
    v("fillOrigin", origin);
    v("fillClockwise", fillClockwise_);
    if (!v.reading()) return;
    if (!ReadEnum(type, {{"Simple", 0}, {"Filled", 3}}, type_)) {
        Log::Error("Image: unknown imageType " + type.dump() + " (Simple or Filled); Simple used");
        type_ = Type::Simple;
    }
    if (!ReadEnum(method, {{"Horizontal", 0}, {"Vertical", 1}, {"Radial360", 4}}, fillMethod_)) {
        Log::Error("Image: unknown fillMethod " + method.dump() +
                   " (Horizontal, Vertical or Radial360); "
                   "Radial360 used");
        fillMethod_ = FillMethod::Radial360;
    }
    // fillMethod_ must already be settled here, because setFillOrigin checks the origin against
    // it.
    setFillAmount(amount);
    setFillOrigin(origin);
}

} // namespace engine
