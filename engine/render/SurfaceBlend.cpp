#include "engine/render/SurfaceBlend.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "engine/render/BlendRows.h"
#include "engine/render/BlitPicture.h"

namespace engine {
namespace {
bool IsTarget(const SDL_Surface* dst) {
    return dst && dst->format->format == SDL_PIXELFORMAT_ARGB8888 && !SDL_MUSTLOCK(dst);
}

uint32_t* Row(SDL_Surface* dst, int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + y * dst->pitch);
}

SurfaceBlend::Box Clipped(SurfaceBlend::Box b, SurfaceBlend::Box clip, const SDL_Surface* dst) {
    return {std::max({b.x0, clip.x0, 0}), std::max({b.y0, clip.y0, 0}), std::min({b.x1, clip.x1, dst->w}),
            std::min({b.y1, clip.y1, dst->h})};
}
} // namespace

void SurfaceBlend::Fill(SDL_Surface* dst, Box box, Box clip, Rgba c) {
    if (!IsTarget(dst)) return;
    const Box b = Clipped(box, clip, dst);
    if (b.x1 <= b.x0 || b.y1 <= b.y0 || c.a == 0) return;
    // As SDL_BlendFillRect: the colour premultiplied once, each pixel d = d·(255−a)/255 + c.
    // No channel overflows: c ≤ a, d·(255−a)/255 ≤ 255−a.
    const uint32_t a = c.a;
    const uint32_t add = a << 24 | BlendRows::Div255(c.r * a) << 16 | BlendRows::Div255(c.g * a) << 8 | BlendRows::Div255(c.b * a);
    for (int y = b.y0; y < b.y1; ++y) {
        if (a == 255) // what the blend gives, without reading the target
            std::fill(Row(dst, y) + b.x0, Row(dst, y) + b.x1, add);
        else
            BlendRows::Fill(Row(dst, y) + b.x0, b.x1 - b.x0, 255 - a, add);
    }
}

bool SurfaceBlend::Blit(SDL_Surface* dst, Box box, Box clip, const BlitPicture& src, Box s, Rgba m) {
    if (!IsTarget(dst)) return false;
    const int bw = box.x1 - box.x0, bh = box.y1 - box.y0, sw = s.x1 - s.x0, sh = s.y1 - s.y0;
    if (bw <= 0 || bh <= 0 || sw <= 0 || sh <= 0 || s.x0 < 0 || s.y0 < 0 || s.x1 > src.width() ||
        s.y1 > src.height())
        return false;
    const Box b = Clipped(box, clip, dst);
    if (b.x1 <= b.x0 || b.y1 <= b.y0 || m.a == 0) return true;
    const BlendRows::Mod mod{m.b, m.g, m.r, m.a};
    // Nearest source pixel of each destination pixel's centre, in 16.16 fixed point.
    const int64_t stepX = (int64_t{sw} << 16) / bw, stepY = (int64_t{sh} << 16) / bh;
    // A picture at its own width is read in place; a stretched one is picked into a line first
    // (once for the rows that land on the same source row).
    const bool sameWidth = sw == bw;
    static thread_local std::vector<uint32_t> line;
    BlitPicture::Span lineSpan{0, 0};
    int lastSy = -1;
    for (int y = b.y0; y < b.y1; ++y) {
        const int sy = s.y0 + static_cast<int>(((y - box.y0) * stepY + stepY / 2) >> 16);
        const uint32_t* srow = src.row(sy);
        // Fully transparent pixels leave the target as it is, so the blend skips them.
        int x0 = b.x0, x1 = b.x1;
        const uint32_t* from; // the pixel that lands on x0
        if (sameWidth) {
            const BlitPicture::Span v = src.visible(sy);
            x0 = std::max(x0, box.x0 + v.x0 - s.x0);
            x1 = std::min(x1, box.x0 + v.x1 - s.x0);
            from = srow + (s.x0 + x0 - box.x0);
        } else {
            if (sy != lastSy) {
                line.resize(static_cast<size_t>(b.x1 - b.x0));
                int64_t fx = (b.x0 - box.x0) * stepX + stepX / 2;
                for (uint32_t& out : line) {
                    out = srow[s.x0 + static_cast<int>(fx >> 16)];
                    fx += stepX;
                }
                lineSpan = {0, static_cast<int>(line.size())};
                while (lineSpan.x0 < lineSpan.x1 && (line[static_cast<size_t>(lineSpan.x0)] >> 24) == 0)
                    ++lineSpan.x0;
                while (lineSpan.x1 > lineSpan.x0 && (line[static_cast<size_t>(lineSpan.x1 - 1)] >> 24) == 0)
                    --lineSpan.x1;
                lastSy = sy;
            }
            x0 = b.x0 + lineSpan.x0;
            x1 = b.x0 + lineSpan.x1;
            from = line.data() + lineSpan.x0;
        }
        if (x1 > x0) BlendRows::Blend(Row(dst, y) + x0, from, x1 - x0, mod);
    }
    return true;
}

} // namespace engine
