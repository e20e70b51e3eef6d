#pragma once
#include <memory>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Texture.h"

namespace engine {

// An axis-aligned box in an object's local space, world units.
struct Bounds {
    Vec2 center{0, 0};
    Vec2 size{0, 0};
    Vec2 extents() const { return size * 0.5f; }
    Vec2 min() const { return center - extents(); }
    Vec2 max() const { return center + extents(); }
};

// A picture to show: a rectangle of a texture, a pivot and a scale. Local space of a sprite:
// x right, y up, world units, the pivot at the origin.
class Sprite : public Asset {
public:
    BP_TYPE_NAME("Sprite")

    Sprite();

    // `rect` in texture pixels (origin top-left of the texture); `pivot` 0–1 inside the rect,
    // (0, 0) its bottom-left, (0.5, 0.5) its centre, (1, 1) its top-right; `pixelsPerUnit`
    // texture pixels per world unit. A rect reaching outside the texture is clipped to it and a
    // pixelsPerUnit ≤ 0 becomes 100, both logged. Null, logged, without a texture.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, const PixelRect& rect,
                                          Vec2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100.0f);
    // The whole texture, pivot at its centre, 100 pixels per unit.
    static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<Texture> texture);

    const std::shared_ptr<Texture>& texture() const { return texture_; }
    const PixelRect& rect() const { return rect_; }
    Vec2 pivot() const { return pivot_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    // The sprite's box in its local space, world units.
    Bounds bounds() const;
    // The texture coordinate (0–1, origin top-left) shown at a local point (world units from
    // the pivot); points outside the sprite give coordinates outside its rect.
    Vec2 UvAt(Vec2 localPoint) const;

private:
    std::shared_ptr<Texture> texture_;
    PixelRect rect_;
    Vec2 pivot_{0.5f, 0.5f};
    float pixelsPerUnit_ = 100.0f;
};

} // namespace engine
