#pragma once
#include <cstdint>
#include <glm/vec2.hpp>

#include "sdk/shatter/ShatterType.h"

namespace shatter {

// Maps outline coordinates to texture coordinates: the sprite's rectangle goes linearly onto
// the texture rectangle.
struct UvMapping {
    // The sprite's rectangle in the outline's coordinates (world units). One without area (the
    // default) means the outline's bounding box.
    glm::vec2 rectMin{0.0f, 0.0f};
    glm::vec2 rectMax{0.0f, 0.0f};
    // Texture coordinates at rectMin and rectMax. The defaults suit textures whose (0, 0) is the
    // top-left texel (SDL): the sprite's lower left corner samples (0, 1).
    glm::vec2 uvAtMin{0.0f, 1.0f};
    glm::vec2 uvAtMax{1.0f, 0.0f};
};

struct ShatterParams {
    ShatterType type = ShatterType::Voronoi;
    // Random cut points inside the outline: Voronoi sites (0 or 1: no cut), or points added to
    // the triangulation of the outline's corners.
    int extraPoints = 20;
    // Each step cuts every fragment of the previous step again, the same way.
    int subshatterSteps = 0;
    std::uint64_t seed = 1;
    // Fragments with more corners are split (8 is Box2D's polygon limit); 0 means no limit.
    int maxVertices = 8;
    // A subdivision step that would make more fragments than this is not taken, and extraPoints
    // is lowered so that the first cut stays within it.
    int maxFragments = 1024;
    UvMapping uv;
};

} // namespace shatter
