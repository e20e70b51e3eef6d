/*
 * Fits the fixed-size reference picture into an output of any size and maps points back through
 * that same rectangle.
 */
#include "engine/render/RenderBackend.h"

#include <algorithm>

#include "engine/render/Renderer.h"

namespace engine {

PixelRect RenderBackend::LetterboxRect(int outputWidth, int outputHeight) {
    const float rw = static_cast<float>(Renderer::kReferenceWidth), rh = static_cast<float>(Renderer::kReferenceHeight);
    // At least 1, so the scale stays positive and OutputToReference does not divide by zero.
    const float ow = static_cast<float>(std::max(outputWidth, 1)), oh = static_cast<float>(std::max(outputHeight, 1));
    // A 1080 × 1080 output gives min(1, 0.5625).
    const float scale = std::min(ow / rw, oh / rh);
    const float w = rw * scale, h = rh * scale;
    return {(ow - w) * 0.5f, (oh - h) * 0.5f, w, h};
}

Vec2 RenderBackend::OutputToReference(Vec2 p, int outputWidth, int outputHeight) {
    const PixelRect r = LetterboxRect(outputWidth, outputHeight);
    return {(p.x - r.x) * static_cast<float>(Renderer::kReferenceWidth) / r.w,
            (p.y - r.y) * static_cast<float>(Renderer::kReferenceHeight) / r.h};
}

} // namespace engine
