#pragma once
#include <memory>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/RenderComponent.h"

namespace engine {

// A polyline of some width through its positions. Widths are world units across the line,
// linear from `startWidth` at the first point to `endWidth` at the last; colours go from
// `startColor` to `endColor` the same way and are multiplied by the material's colour (and
// texture, stretched once along the line).
class LineRenderer : public RenderComponent {
public:
    BP_TYPE_NAME("LineRenderer")

    // Points in world units: world coordinates when `useWorldSpace`, else the object's local
    // space (moved, turned and scaled with it).
    int positionCount() const { return static_cast<int>(positions_.size()); }
    // Grows with points at the origin or drops the last ones; negative counts become 0.
    void setPositionCount(int count);
    // Out-of-range indices are logged and ignored (Get returns the origin).
    void SetPosition(int index, const Vec3& position);
    Vec3 GetPosition(int index) const;
    void SetPositions(std::vector<Vec3> positions) { positions_ = std::move(positions); }
    const std::vector<Vec3>& positions() const { return positions_; }

    float startWidth = 0.1f;
    float endWidth = 0.1f;
    // Both widths at once.
    void setWidth(float width) { startWidth = endWidth = width; }
    Color startColor = Color::White();
    Color endColor = Color::White();
    bool useWorldSpace = true;

    const std::shared_ptr<Material>& sharedMaterial() const { return material_; }
    void setSharedMaterial(std::shared_ptr<Material> material) { material_ = std::move(material); }

    void Draw(Renderer& renderer, const Mat4& worldToScreen) override;
    void Reflect(FieldVisitor& v) override;

private:
    std::vector<Vec3> positions_;
    std::shared_ptr<Material> material_;
};

} // namespace engine
