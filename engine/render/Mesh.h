#pragma once
#include <memory>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"

namespace engine {

// Triangles in an object's local space (world units, x right, y up; z is ignored when drawn).
// `uv` (0–1, origin the texture's top-left, as Sprite::UvAt gives them) and `colors` are per
// vertex and optional: missing entries count as (0, 0) and white.
class Mesh : public Asset {
public:
    BP_TYPE_NAME("Mesh")

    Mesh();

    std::vector<Vec3> vertices;
    std::vector<Vec2> uv;
    std::vector<Color> colors;
    std::vector<int> triangles; // three indices into `vertices` per triangle

    // False (with the reason logged once per mesh) when a triangle index is out of range or the
    // index count is not a multiple of three; such a mesh is not drawn.
    bool Validate() const;
    // The box around the vertices, local units.
    Vec2 boundsMin() const;
    Vec2 boundsMax() const;
};

} // namespace engine
