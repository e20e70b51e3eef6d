#pragma once
#include <cstdint>
#include <memory>
#include <vector>

struct SDL_Surface;

namespace engine {

// A picture made ready for blended drawing into the software target: its pixels in the target's
// own order (ARGB8888, straight alpha), and for each row the span outside of which every pixel
// is fully transparent, so that drawing can pass over what it would leave unchanged.
class BlitPicture {
public:
    struct Span {
        int x0, x1; // [x0, x1); empty when the whole row is transparent
    };

    // Null, logged, when the surface is null or cannot be converted.
    static std::unique_ptr<BlitPicture> FromSurface(SDL_Surface* surface);

    int width() const { return w_; }
    int height() const { return h_; }
    const uint32_t* row(int y) const { return pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(w_); }
    Span visible(int y) const { return spans_[static_cast<size_t>(y)]; }
    // The longest span of fully opaque pixels in row y (empty when there is none).
    Span opaque(int y) const { return opaque_[static_cast<size_t>(y)]; }

private:
    int w_ = 0, h_ = 0;
    std::vector<uint32_t> pixels_;
    std::vector<Span> spans_, opaque_;
};

} // namespace engine
