/*
 * Turns a list of points into a ribbon of triangles, rebuilt on each Draw and handed to the
 * renderer in one call. Draw projects the points to the screen, drops repeats and measures the
 * distance along them; each point then gets two vertices, one on either side, and each piece
 * between points two triangles. Width and colour follow the distance covered on screen, not the
 * point's index.
 */
#include "engine/render/LineRenderer.h"

#include <cmath>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {
Color Lerp(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
Color Mul(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
Vec2 Perp(Vec2 d) { return {-d.y, d.x}; }
} // namespace

// Clamped before the cast: -1 as a size_t would ask for an enormous vector.
void LineRenderer::setPositionCount(int count) { positions_.resize(static_cast<size_t>(std::max(count, 0)), Vec3(0)); }

void LineRenderer::SetPosition(int index, const Vec3& position) {
    if (index < 0 || index >= positionCount()) {
        Log::Error("LineRenderer.SetPosition: index " + std::to_string(index) + " outside " +
                   std::to_string(positionCount()) + " positions");
        return;
    }
    positions_[static_cast<size_t>(index)] = position;
}

Vec3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= positionCount()) {
        Log::Error("LineRenderer.GetPosition: index " + std::to_string(index) + " outside " +
                   std::to_string(positionCount()) + " positions");
        return Vec3(0);
    }
    return positions_[static_cast<size_t>(index)];
}

void LineRenderer::Draw(Renderer& renderer, const Mat4& worldToScreen) {
    if (positions_.size() < 2) return;
    const Mat4 m = useWorldSpace ? worldToScreen : worldToScreen * transform()->localToWorldMatrix();
    // The pixels one world unit covers, taken from worldToScreen alone: scaling the object moves
    // the points but does not thicken the line.
    const float pixelsPerUnit = glm::length(Vec3(worldToScreen[0]));

    // Screen points, without repeats (a zero-length piece has no direction).
    std::vector<Vec2> pts;
    pts.reserve(positions_.size());
    for (const Vec3& p : positions_) {
        const Vec4 s = m * Vec4(p, 1.0f);
        if (pts.empty() || glm::length(Vec2(s) - pts.back()) > 1e-3f) pts.emplace_back(s.x, s.y);
    }
    if (pts.size() < 2) return;
    std::vector<float> along(pts.size(), 0.0f);
    for (size_t i = 1; i < pts.size(); ++i) along[i] = along[i - 1] + glm::length(pts[i] - pts[i - 1]);
    // At least two distinct points remain here, so the total is above zero and can divide below.
    const float total = along.back();

    const Color tint = material_ ? material_->color : Color::White();
    std::vector<Vertex> verts;
    verts.reserve(pts.size() * 2);
    for (size_t i = 0; i < pts.size(); ++i) {
        const float t = along[i] / total;
        const float half = 0.5f * pixelsPerUnit * (startWidth + (endWidth - startWidth) * t);
        const Vec2 dIn = i > 0 ? glm::normalize(pts[i] - pts[i - 1]) : glm::normalize(pts[1] - pts[0]);
        const Vec2 dOut = i + 1 < pts.size() ? glm::normalize(pts[i + 1] - pts[i]) : dIn;
        Vec2 n = Perp(dIn);
        float len = half;
        Vec2 sum = dIn + dOut;
        // A full turn back makes the sum nearly zero, which cannot be normalized; the incoming
        // piece's perpendicular is then kept.
        if (glm::length(sum) > 1e-4f) {
            // Miter join, limited so that sharp turns do not spike.
            const Vec2 miter = Perp(glm::normalize(sum));
            const float cosHalf = glm::dot(miter, n);
            n = miter;
            // Dividing by the cosine keeps both pieces at full width up to the corner: a right
            // angle gives 0.707, so a half of 5 becomes 7.07. The floor of 0.25 caps the length at
            // four times half.
            len = half / std::max(cosHalf, 0.25f);
        }
        const Color c = Mul(Lerp(startColor, endColor, t), tint);
        verts.push_back({pts[i] + n * len, c, {t, 0.0f}});
        verts.push_back({pts[i] - n * len, c, {t, 1.0f}});
    }
    std::vector<int> idx;
    idx.reserve((pts.size() - 1) * 6);
    for (int i = 0; i + 1 < static_cast<int>(pts.size()); ++i) {
        const int a = 2 * i;
        // Point i owns vertices 2i and 2i + 1, so the first piece is 0, 1, 3 and 0, 3, 2.
        for (int k : {a, a + 1, a + 3, a, a + 3, a + 2}) idx.push_back(k);
    }
    renderer.DrawTriangles(material_ ? material_->texture.get() : nullptr, verts, idx,
                           material_ ? material_->blend : BlendMode::Alpha);
}

void LineRenderer::Reflect(FieldVisitor& v) {
    RenderComponent::Reflect(v);
    v("positions", positions_);
    v("startWidth", startWidth);
    v("endWidth", endWidth);
    v("startColor", startColor);
    v("endColor", endColor);
    v("useWorldSpace", useWorldSpace);
    v("material", material_);
}

} // namespace engine
