/*
 * Draws a mesh by mapping its vertices to the screen, tinting them with the material's colour and
 * passing them on with the mesh's own index list. The material may be shared with other renderers
 * until material() swaps in a private copy; ownMaterial_ remembers which it is, and code that
 * assigns another material has to clear it.
 */
#include "engine/render/MeshRenderer.h"

#include <vector>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"

namespace engine {

void MeshRenderer::setSharedMaterial(std::shared_ptr<Material> material) {
    material_ = std::move(material);
    // Otherwise material() would hand out the newly assigned shared material for editing instead
    // of copying it.
    ownMaterial_ = false;
}

const std::shared_ptr<Material>& MeshRenderer::material() {
    if (!ownMaterial_) {
        material_ = material_ ? material_->Clone() : Material::Create();
        ownMaterial_ = true;
    }
    return material_;
}

void MeshRenderer::Draw(Renderer& renderer, const Mat4& worldToScreen) {
    if (!mesh_ || mesh_->triangles.empty() || !mesh_->Validate()) return;
    const Color tint = material_ ? material_->color : Color::White();
    if (tint.a <= 0.0f) return;
    Texture* texture = material_ ? material_->texture.get() : nullptr;
    const BlendMode blend = material_ ? material_->blend : BlendMode::Alpha;
    const ScreenMapping m = ScreenMapping::Of(worldToScreen, transform()->localToWorldMatrix());
    static std::vector<Vertex> verts; // reused: meshes are drawn one at a time on the main thread
    // Each element is overwritten below, so nothing of the previous mesh remains.
    verts.resize(mesh_->vertices.size());
    for (size_t i = 0; i < verts.size(); ++i) {
        const Vec2 p = m(mesh_->vertices[i].x, mesh_->vertices[i].y);
        Color c = i < mesh_->colors.size() ? mesh_->colors[i] : Color::White();
        c = {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a};
        verts[i] = {{p.x, p.y}, c, i < mesh_->uv.size() ? mesh_->uv[i] : Vec2{0, 0}};
    }
    renderer.DrawTriangles(texture, verts, mesh_->triangles, blend);
}

void MeshRenderer::Reflect(FieldVisitor& v) {
    RenderComponent::Reflect(v);
    v("mesh", mesh_);
    // Holding the old pointer keeps its address from being reused, so the comparison detects a
    // real change.
    std::shared_ptr<Material> before = material_;
    v("material", material_);
    if (v.reading() && material_ != before) ownMaterial_ = false;
}

} // namespace engine
