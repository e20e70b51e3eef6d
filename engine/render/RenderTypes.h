#pragma once
#include "engine/core/Math.h"

namespace engine {

// A rectangle in pixels, origin top-left, y down: of the 1080 × 1920 reference picture when it
// describes the screen, of the texture when it describes a part of a picture.
struct PixelRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PixelRect&) const = default;
    bool empty() const { return w <= 0 || h <= 0; }
    bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
    // The overlap of two rectangles; empty (w or h 0) when they do not overlap.
    PixelRect Intersect(const PixelRect& o) const;
};

// One corner of a drawn triangle: position in reference pixels (origin top-left), colour that
// multiplies the texture (or is the colour, without one), texture coordinate 0–1 with (0, 0) the
// texture's top-left corner.
struct Vertex {
    Vec2 position{0, 0};
    Color color{};
    Vec2 uv{0, 0};
};

// How drawn pixels combine with what is already there.
enum class BlendMode {
    Alpha,    // src × a + dst × (1 − a)
    Additive, // src × a + dst
    Opaque,   // src replaces dst
};

} // namespace engine
