#pragma once
#include <memory>

#include "engine/render/RenderComponent.h"
#include "engine/render/Sprite.h"

namespace engine {

// Shows a sprite on its object, tinted by `color` (its alpha is the opacity).
class SpriteRenderer : public RenderComponent {
public:
    BP_TYPE_NAME("SpriteRenderer")

    const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
    void setSprite(std::shared_ptr<Sprite> sprite) { sprite_ = std::move(sprite); }

    Color color = Color::White();
    // Mirror the picture about the pivot, left-right / up-down.
    bool flipX = false;
    bool flipY = false;

    // The sprite's box in the object's local space (world units, flips applied); empty (size 0
    // at the origin) without a sprite.
    Bounds localBounds() const;

    void Draw(Renderer& renderer, const Mat4& worldToScreen) override;
    void Reflect(FieldVisitor& v) override;

private:
    std::shared_ptr<Sprite> sprite_;
};

} // namespace engine
