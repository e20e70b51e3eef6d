/*
 * Turns a sprite's local box into a screen quad, with flips applied to the box's corners and never
 * to the source rectangle.
 */
#include "engine/render/SpriteRenderer.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"

namespace engine {

Bounds SpriteRenderer::localBounds() const {
    if (!sprite_) return {};
    Bounds b = sprite_->bounds();
    // Mirroring about the pivot moves only the centre; the size stays positive, so min and max
    // keep their order.
    if (flipX) b.center.x = -b.center.x;
    if (flipY) b.center.y = -b.center.y;
    return b;
}

void SpriteRenderer::Draw(Renderer& renderer, const Mat4& worldToScreen) {
    if (!sprite_ || color.a <= 0.0f) return;
    const Bounds b = sprite_->bounds();
    const Vec2 lo = b.min(), hi = b.max();
    const float sx = flipX ? -1.0f : 1.0f, sy = flipY ? -1.0f : 1.0f;
    // Corners of the source rect: top-left, top-right, bottom-right, bottom-left.
    const Vec2 local[4] = {{lo.x, hi.y}, {hi.x, hi.y}, {hi.x, lo.y}, {lo.x, lo.y}};
    const ScreenMapping m = ScreenMapping::Of(worldToScreen, transform()->localToWorldMatrix());
    std::array<Vec2, 4> corners;
    // The corner order stays that of the source rectangle even when flipped, so the picture itself
    // is mirrored: x from −1 to 3 lands at 1 to −3.
    for (int i = 0; i < 4; ++i) corners[i] = m(local[i].x * sx, local[i].y * sy);
    renderer.DrawQuad(sprite_->texture().get(), sprite_->rect(), corners, color);
}

void SpriteRenderer::Reflect(FieldVisitor& v) {
    RenderComponent::Reflect(v);
    v("sprite", sprite_);
    v("color", color);
    v("flipX", flipX);
    v("flipY", flipY);
}

} // namespace engine
