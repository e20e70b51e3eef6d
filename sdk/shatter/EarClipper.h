#pragma once
#include <array>
#include <vector>

#include "sdk/shatter/PolygonMath.h"

namespace shatter {

using Tri = std::array<int, 3>;

// Triangulates a simple polygon by cutting off ears, the best-shaped ear first.
class EarClipper {
public:
    // `poly` must be simple and counter-clockwise without repeated or collinear points (see
    // PolygonMath::Clean). Gives n - 2 counter-clockwise triangles of indices into `poly`.
    // Returns false, leaving `out` empty, when rounding leaves no ear to cut.
    static bool Triangulate(const DPoly& poly, std::vector<Tri>& out, double eps);
};

} // namespace shatter
