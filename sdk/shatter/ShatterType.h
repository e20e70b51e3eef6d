#pragma once

namespace shatter {

// How a sprite is cut: triangles of a constrained Delaunay triangulation, or Voronoi cells.
enum class ShatterType : int {
    Triangle = 0,
    Voronoi = 1,
};

} // namespace shatter
