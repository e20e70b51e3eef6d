/*
 * Copies an SDL surface into tightly packed ARGB8888 rows and measures two spans in each row, so
 * that later drawing can skip or overwrite pixels without testing their alpha again.
 */
#include "engine/render/BlitPicture.h"

#include <SDL.h>

#include <cstring>

#include "engine/core/Log.h"

namespace engine {

std::unique_ptr<BlitPicture> BlitPicture::FromSurface(SDL_Surface* surface) {
    if (!surface || surface->w <= 0 || surface->h <= 0) {
        Log::Error("blit picture: no pixels");
        return nullptr;
    }
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb) {
        Log::Error(std::string("blit picture: cannot convert: ") + SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<BlitPicture> p(new BlitPicture());
    p->w_ = argb->w;
    p->h_ = argb->h;
    p->pixels_.resize(static_cast<size_t>(p->w_) * static_cast<size_t>(p->h_));
    p->spans_.resize(static_cast<size_t>(p->h_));
    p->opaque_.resize(static_cast<size_t>(p->h_));
    for (int y = 0; y < p->h_; ++y) {
        uint32_t* out = p->pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(p->w_);
        // Copied row by row because the surface's pitch may be wider than w * 4 bytes, while
        // pixels_ has no padding between rows.
        std::memcpy(out, static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch, static_cast<size_t>(p->w_) * 4);
        int x0 = 0, x1 = p->w_;
        while (x0 < x1 && (out[x0] >> 24) == 0)
            ++x0;
        while (x1 > x0 && (out[x1 - 1] >> 24) == 0)
            --x1;
        p->spans_[static_cast<size_t>(y)] = {x0, x1};
        Span best{0, 0};
        // Alphas 0, 255, 255, 128, 255 give a visible span of {1, 5} and an opaque one of {1, 3};
        // of equally long runs the leftmost stays.
        for (int x = x0; x < x1;) {
            int end = x;
            while (end < x1 && (out[end] >> 24) == 0xff)
                ++end;
            if (end - x > best.x1 - best.x0) best = {x, end};
            x = end + 1;
        }
        p->opaque_[static_cast<size_t>(y)] = best;
    }
    SDL_FreeSurface(argb);
    return p;
}

} // namespace engine
