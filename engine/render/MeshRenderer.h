#pragma once
#include <memory>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderComponent.h"

namespace engine {

// Draws a mesh in its object's local space with a material (colour × vertex colours, texture).
// Without a material the mesh is white and untextured.
class MeshRenderer : public RenderComponent {
public:
    BP_TYPE_NAME("MeshRenderer")

    const std::shared_ptr<Mesh>& mesh() const { return mesh_; }
    void setMesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh); }

    // The material as assigned, possibly shared with other renderers.
    const std::shared_ptr<Material>& sharedMaterial() const { return material_; }
    void setSharedMaterial(std::shared_ptr<Material> material);
    // This renderer's own material: on first use a copy of the shared one (or a new white one),
    // so that changing it changes only this renderer.
    const std::shared_ptr<Material>& material();

    void Draw(Renderer& renderer, const Mat4& worldToScreen) override;
    void Reflect(FieldVisitor& v) override;

private:
    std::shared_ptr<Mesh> mesh_;
    std::shared_ptr<Material> material_;
    bool ownMaterial_ = false;
};

} // namespace engine
