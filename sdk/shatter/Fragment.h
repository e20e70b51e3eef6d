#pragma once
#include <glm/vec2.hpp>
#include <vector>

namespace shatter {

// One piece of a cut sprite: a convex polygon in the same local coordinates as the outline.
struct Fragment {
    std::vector<glm::vec2> points; // counter-clockwise, world units, no repeated or collinear points
    std::vector<glm::vec2> uvs;    // texture coordinates, one per point
    glm::vec2 centroid{0.0f, 0.0f};
    float area = 0.0f; // square world units
};

} // namespace shatter
