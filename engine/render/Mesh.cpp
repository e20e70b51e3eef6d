/*
 * Checks a mesh's indices before drawing and measures its extent from the vertices. Neither result
 * is cached, so edits to the public vectors count at the next call.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <limits>

#include "engine/core/Log.h"

namespace engine {

Mesh::Mesh() { setKey("mesh#" + std::to_string(instanceId())); }

bool Mesh::Validate() const {
    std::string why;
    if (triangles.size() % 3 != 0) why = std::to_string(triangles.size()) + " indices is not whole triangles";
    // Only the first bad index is reported; with 4 vertices, index 4 is already outside.
    for (int i : triangles)
        if (why.empty() && (i < 0 || i >= static_cast<int>(vertices.size())))
            why = "index " + std::to_string(i) + " outside " + std::to_string(vertices.size()) + " vertices";
    if (why.empty()) return true;
    // Logged once per mesh: a broken mesh would otherwise repeat its error every frame.
    static std::vector<uint64_t> reported;
    if (std::find(reported.begin(), reported.end(), instanceId()) == reported.end()) {
        reported.push_back(instanceId());
        Log::Error("mesh '" + key() + "' is not drawn: " + why);
    }
    return false;
}

Vec2 Mesh::boundsMin() const {
    if (vertices.empty()) return {0, 0};
    Vec2 m{std::numeric_limits<float>::max()};
    for (auto& v : vertices) m = glm::min(m, Vec2(v));
    return m;
}

Vec2 Mesh::boundsMax() const {
    if (vertices.empty()) return {0, 0};
    // lowest(), not min(): min() is the smallest positive float and would win over vertices that
    // all lie at negative coordinates.
    Vec2 m{std::numeric_limits<float>::lowest()};
    for (auto& v : vertices) m = glm::max(m, Vec2(v));
    return m;
}

} // namespace engine
