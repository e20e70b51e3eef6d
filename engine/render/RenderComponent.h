#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Renderer;
class Camera;

// Where an object's local points (x, y; z = 0) land in reference pixels: the 2D part of
// worldToScreen × localToWorld, worked out once per renderer and frame.
struct ScreenMapping {
    float ax, ay; // pixels per local unit along x
    float bx, by; // pixels per local unit along y
    float ox, oy; // where the local origin lands
    static ScreenMapping Of(const Mat4& worldToScreen, const Mat4& localToWorld);
    Vec2 operator()(float x, float y) const { return {ox + ax * x + bx * y, oy + ay * x + by * y}; }
};

// Base of everything the world camera draws (sprites, meshes, lines, particles). Enabled
// components on active objects are drawn each frame in this order: `sortingOrder` ascending,
// then depth (world z) descending — the camera looks along +z, so a smaller z is nearer and
// drawn later, on top — then creation order. Each draws with its object's full world transform.
class RenderComponent : public Component {
public:
    ~RenderComponent() override;
    const char* TypeName() const override { return "RenderComponent"; }

    int sortingOrder = 0;

    // World z of the object; what depth sorting uses.
    float depth() const;

    // Draws into `renderer` as `camera` sees it. `worldToScreen` maps world units to reference
    // pixels (the camera's view).
    virtual void Draw(Renderer& renderer, const Mat4& worldToScreen) = 0;

    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

    // The drawable components in force (enabled, object active), unordered.
    static const std::vector<RenderComponent*>& Enabled();
    // Those of `Enabled()` in drawing order.
    static std::vector<RenderComponent*> InDrawOrder();

private:
    void Unlist();
    size_t slot_ = static_cast<size_t>(-1);
};

} // namespace engine
