#pragma once
#include <cmath>

#include "engine/core/Math.h"

namespace engine {

// A 2D affine map p → M p + t (M column-major: columns (a, b) and (c, d)). Used to carry a
// collider's own coordinates into its body's frame.
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    float Det() const { return a * d - b * c; }
    // The larger stretch of the two axes: how a circle's radius scales.
    float MaxAxisScale() const {
        return std::fmax(std::sqrt(a * a + b * b), std::sqrt(c * c + d * d));
    }
    Affine2 operator*(const Affine2& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
                a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    // Equal up to rounding: the transforms this comes from are rewritten every step, and a
    // shape must not be rebuilt for a change in the last bits.
    bool NearlyEquals(const Affine2& o) const {
        auto near = [](float x, float y) { return std::fabs(x - y) <= 1e-5f * (1.0f + std::fabs(x)); };
        return near(a, o.a) && near(b, o.b) && near(c, o.c) && near(d, o.d) && near(tx, o.tx) && near(ty, o.ty);
    }
    // The rigid frame at `p` turned by `angle` radians, inverted.
    static Affine2 InverseRigid(Vec2 p, float angle) {
        float cs = std::cos(angle), sn = std::sin(angle);
        // R^T (x - p)
        return {cs, -sn, sn, cs, -(cs * p.x + sn * p.y), -(-sn * p.x + cs * p.y)};
    }
    // The xy part of a 4x4 world matrix.
    static Affine2 FromMatrix(const Mat4& m) { return {m[0][0], m[0][1], m[1][0], m[1][1], m[3][0], m[3][1]}; }
};

} // namespace engine
