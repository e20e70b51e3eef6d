#pragma once
#include <cstdint>

struct SDL_Surface;

namespace engine {

class BlitPicture;

// Blended drawing straight into an ARGB8888 surface, for the software renderer's own target:
// the same arithmetic as SDL's blended fills and modulated blits (so pictures come out alike),
// in the vector loops of BlendRows. Rectangles are whole pixels; everything outside the surface
// or the clip is left alone.
class SurfaceBlend {
public:
    struct Box {
        int x0, y0, x1, y1; // [x0, x1) × [y0, y1)
    };
    struct Rgba {
        uint8_t r, g, b, a;
    };

    // `color` over the box, blended by its alpha (SDL_BLENDMODE_BLEND).
    static void Fill(SDL_Surface* dst, Box box, Box clip, Rgba color);
    // The source rectangle of a picture stretched over the box (nearest pixel), its channels
    // multiplied by `mod` and blended by the resulting alpha. False (nothing drawn) when the
    // target is not in the expected format or the source rectangle leaves the picture.
    static bool Blit(SDL_Surface* dst, Box box, Box clip, const BlitPicture& src, Box source, Rgba mod);
};

} // namespace engine
