/*
 * Builds sprites from a texture rectangle and converts between texture pixels, whose y runs down,
 * and local world units, whose y runs up from the pivot. Both factories end in Create, which
 * repairs a bad rectangle or scale so that bounds and UvAt can divide by the scale unchecked.
 */
#include "engine/render/Sprite.h"

#include "engine/core/Log.h"

namespace engine {

Sprite::Sprite() { setKey("sprite#" + std::to_string(instanceId())); }

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, const PixelRect& rect, Vec2 pivot,
                                       float pixelsPerUnit) {
    if (!texture) {
        Log::Error("Sprite::Create: no texture");
        return nullptr;
    }
    auto s = std::make_shared<Sprite>();
    const PixelRect whole{0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
    PixelRect r = rect.Intersect(whole);
    if (!(r == rect)) {
        Log::Error("Sprite::Create: rect (" + std::to_string(rect.x) + ", " + std::to_string(rect.y) + ", " +
                   std::to_string(rect.w) + ", " + std::to_string(rect.h) + ") reaches outside texture '" +
                   texture->key() + "'");
    }
    // Written as a negated test so that NaN is replaced too.
    if (!(pixelsPerUnit > 0)) {
        Log::Error("Sprite::Create: pixelsPerUnit " + std::to_string(pixelsPerUnit) + " is not positive; using 100");
        pixelsPerUnit = 100.0f;
    }
    s->texture_ = std::move(texture);
    s->rect_ = r;
    s->pivot_ = pivot;
    s->pixelsPerUnit_ = pixelsPerUnit;
    s->setName(s->texture_->name());
    return s;
}

std::shared_ptr<Sprite> Sprite::FromTexture(std::shared_ptr<Texture> texture) {
    if (!texture) {
        Log::Error("Sprite::FromTexture: no texture");
        return nullptr;
    }
    PixelRect whole{0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
    return Create(std::move(texture), whole);
}

Bounds Sprite::bounds() const {
    Vec2 size{rect_.w / pixelsPerUnit_, rect_.h / pixelsPerUnit_};
    // The centre is the pivot's distance from the middle: 200 × 100 pixels at scale 100 with pivot
    // (0, 0) give size (2, 1), centre (1, 0.5).
    return {(Vec2(0.5f) - pivot_) * size, size};
}

Vec2 Sprite::UvAt(Vec2 p) const {
    if (!texture_ || texture_->width() <= 0 || texture_->height() <= 0) return {0, 0};
    const float px = rect_.x + pivot_.x * rect_.w + p.x * pixelsPerUnit_;
    // Subtracts because y flips: rect y 10, height 100, pivot 0.5, scale 100 and p.y 0.5 give 10 +
    // 50 − 50 = 10, the top edge.
    const float py = rect_.y + (1.0f - pivot_.y) * rect_.h - p.y * pixelsPerUnit_;
    return {px / static_cast<float>(texture_->width()), py / static_cast<float>(texture_->height())};
}

} // namespace engine
