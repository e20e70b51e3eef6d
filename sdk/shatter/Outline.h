#pragma once
#include <glm/vec2.hpp>
#include <vector>

namespace shatter {

// The shape to cut, read from the piece's collider, in the piece's local coordinates (world
// units): a box (size and offset) or a polygon's points in order (either winding). The cutter
// checks it; a bad outline gives no fragments.
class Outline {
public:
    static Outline Box(glm::vec2 size, glm::vec2 offset = {0.0f, 0.0f});
    static Outline Polygon(std::vector<glm::vec2> points, glm::vec2 offset = {0.0f, 0.0f});

    // The corner points, offset applied; a box's run counter-clockwise from its lower left.
    const std::vector<glm::vec2>& points() const { return points_; }
    bool isBox() const { return isBox_; }

private:
    std::vector<glm::vec2> points_;
    bool isBox_ = false;
};

} // namespace shatter
