#include "engine/render/SurfaceBlend.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

namespace engine {
namespace {
// x / 255 for x in 0..65025, exactly.
inline uint32_t Div255(uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }
// The same for the two 16-bit lanes of x at once (each lane 0..65025).
inline uint32_t Div255Lanes(uint32_t x) { return ((x + 0x00010001u + ((x >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu; }
// Every channel of an ARGB pixel times k / 255.
inline uint32_t ScaleArgb(uint32_t v, uint32_t k) {
    return Div255Lanes((v & 0x00ff00ffu) * k) | Div255Lanes(((v >> 8) & 0x00ff00ffu) * k) << 8;
}

// As SDL's blended blit: the source premultiplied by its alpha, d = s + d·(255−a)/255.
void BlendRow(uint32_t* __restrict d, const uint32_t* __restrict s, int n) {
    for (int i = 0; i < n; ++i) {
        const uint32_t v = s[i], sa = v >> 24;
        d[i] = ((ScaleArgb(v, sa) & 0x00ffffffu) | sa << 24) + ScaleArgb(d[i], 255 - sa);
    }
}

// The part of a line between its translucent ends when every pixel there has full alpha; empty
// (at 0) otherwise.
struct OpaqueRun {
    int x0 = 0, x1 = 0;
};
OpaqueRun OpaqueRunOf(const std::vector<uint32_t>& line) {
    int x0 = 0, x1 = static_cast<int>(line.size());
    while (x0 < x1 && line[static_cast<size_t>(x0)] < 0xff000000u)
        ++x0;
    while (x1 > x0 && line[static_cast<size_t>(x1 - 1)] < 0xff000000u)
        --x1;
    uint32_t all = 0xffffffffu;
    for (int x = x0; x < x1; ++x)
        all &= line[static_cast<size_t>(x)];
    if (all < 0xff000000u) return {};
    return {x0, x1};
}

SurfaceBlend::Box Clipped(SurfaceBlend::Box b, SurfaceBlend::Box clip, const SDL_Surface* dst) {
    return {std::max({b.x0, clip.x0, 0}), std::max({b.y0, clip.y0, 0}), std::min({b.x1, clip.x1, dst->w}),
            std::min({b.y1, clip.y1, dst->h})};
}
} // namespace

void SurfaceBlend::Fill(SDL_Surface* dst, Box box, Box clip, Rgba c) {
    if (!dst || dst->format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_MUSTLOCK(dst)) return;
    const Box b = Clipped(box, clip, dst);
    if (b.x1 <= b.x0 || b.y1 <= b.y0) return;
    // As SDL_BlendFillRect: the colour premultiplied once, each pixel d = d·(255−a)/255 + c.
    const uint32_t a = c.a, inva = 255 - a;
    const uint32_t r = Div255(c.r * a), g = Div255(c.g * a), bl = Div255(c.b * a);
    for (int y = b.y0; y < b.y1; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + y * dst->pitch);
        const uint32_t add = a << 24 | r << 16 | g << 8 | bl;
        if (a == 255) { // what the blend gives, without reading the target
            std::fill(row + b.x0, row + b.x1, add);
            continue;
        }
        for (int x = b.x0; x < b.x1; ++x)
            row[x] = ScaleArgb(row[x], inva) + add; // no channel overflows: c ≤ a, d·(255−a)/255 ≤ 255−a

    }
}

bool SurfaceBlend::Blit(SDL_Surface* dst, Box box, Box clip, SDL_Surface* src, Box s, Rgba m) {
    if (!dst || !src || dst->format->format != SDL_PIXELFORMAT_ARGB8888 ||
        src->format->format != SDL_PIXELFORMAT_RGBA32 || SDL_MUSTLOCK(src) || SDL_MUSTLOCK(dst))
        return false;
    const int bw = box.x1 - box.x0, bh = box.y1 - box.y0, sw = s.x1 - s.x0, sh = s.y1 - s.y0;
    if (bw <= 0 || bh <= 0 || sw <= 0 || sh <= 0 || s.x0 < 0 || s.y0 < 0 || s.x1 > src->w || s.y1 > src->h)
        return false;
    const Box b = Clipped(box, clip, dst);
    if (b.x1 <= b.x0 || b.y1 <= b.y0) return true;
    // Nearest source pixel of each destination pixel's centre, in 16.16 fixed point.
    const int64_t stepX = (int64_t{sw} << 16) / bw, stepY = (int64_t{sh} << 16) / bh;
    const uint8_t* srcPixels = static_cast<const uint8_t*>(src->pixels);
    const bool white = m.r == 255 && m.g == 255 && m.b == 255;
    // One row of the source as it lands: picked, in ARGB order, modulated; then blended in a loop
    // that has no branch and no byte access, so that the compiler can widen it.
    static thread_local std::vector<uint32_t> line;
    line.resize(static_cast<size_t>(b.x1 - b.x0));
    int lastSy = -1;
    OpaqueRun run;
    for (int y = b.y0; y < b.y1; ++y) {
        const int sy = s.y0 + static_cast<int>(((y - box.y0) * stepY + stepY / 2) >> 16);
        const uint8_t* srow = srcPixels + sy * src->pitch;
        int64_t fx = (b.x0 - box.x0) * stepX + stepX / 2;
        // A picture stretched upwards lands the same source row on several rows.
        for (uint32_t& out : sy == lastSy ? std::span<uint32_t>() : std::span<uint32_t>(line)) {
            uint32_t v;
            std::memcpy(&v, srow + (s.x0 + static_cast<int>(fx >> 16)) * 4, sizeof v); // R G B A bytes
            fx += stepX;
            // As ARGB: swap the R and B lanes (little-endian).
            v = (v & 0xff00ff00u) | ((v >> 16) & 0xffu) | ((v & 0xffu) << 16);
            if (!white)
                v = Div255((v & 0xffu) * m.b) | Div255(((v >> 8) & 0xffu) * m.g) << 8 |
                    Div255(((v >> 16) & 0xffu) * m.r) << 16 | (v & 0xff000000u);
            out = (v & 0x00ffffffu) | Div255((v >> 24) * uint32_t{m.a}) << 24;
        }
        if (sy != lastSy) run = OpaqueRunOf(line);
        lastSy = sy;
        // Where the line is opaque the blend gives the line itself: copied, the rest blended.
        uint32_t* drow = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + y * dst->pitch) + b.x0;
        const uint32_t* from = line.data();
        const int n = b.x1 - b.x0;
        BlendRow(drow, from, run.x0);
        std::memcpy(drow + run.x0, from + run.x0, static_cast<size_t>(run.x1 - run.x0) * sizeof(uint32_t));
        BlendRow(drow + run.x1, from + run.x1, n - run.x1);
    }
    return true;
}

} // namespace engine
