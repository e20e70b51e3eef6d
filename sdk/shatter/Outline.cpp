/*
 * Stores the corners with the offset already added, so the cutter works from a single point list;
 * the points are taken as given, without checks on their shape.
 */
#include "sdk/shatter/Outline.h"

namespace shatter {

Outline Outline::Box(glm::vec2 size, glm::vec2 offset) {
    Outline o;
    const glm::vec2 h = size * 0.5f;
    o.points_ = {offset + glm::vec2(-h.x, -h.y), offset + glm::vec2(h.x, -h.y), offset + glm::vec2(h.x, h.y),
                 offset + glm::vec2(-h.x, h.y)};
    o.isBox_ = true;
    return o;
}

Outline Outline::Polygon(std::vector<glm::vec2> points, glm::vec2 offset) {
    Outline o;
    for (glm::vec2& p : points) p += offset;
    o.points_ = std::move(points);
    return o;
}

} // namespace shatter
