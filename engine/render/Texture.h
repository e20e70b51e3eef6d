#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"

struct SDL_Surface;
struct SDL_Texture;

namespace engine {

class BlitPicture;
class Renderer;

// A picture in memory (RGBA, 8 bits a channel). The pixels stay on the CPU side; each Renderer
// that draws it gets its own GPU copy, made on first use and freed with the texture or the
// renderer, whichever goes first. Main thread only.
class Texture : public Asset {
public:
    BP_TYPE_NAME("Texture")

    Texture();
    ~Texture() override;

    // A PNG (or any format SDL_image reads). Null, with a logged error, when the file is missing
    // or not a picture.
    static std::shared_ptr<Texture> LoadFromFile(const std::string& path);
    // The same from bytes in memory (a bundle entry, a download); `key` names it in errors.
    static std::shared_ptr<Texture> LoadFromMemory(const void* data, size_t size, const std::string& key);
    // A copy of any SDL surface (text glyphs, generated pictures); the caller keeps its surface.
    // Null, logged, when the surface is null or cannot be converted.
    static std::shared_ptr<Texture> FromSurface(SDL_Surface* surface, const std::string& key = "");
    // A picture of one colour, w × h pixels (both ≥ 1; smaller values are raised to 1).
    static std::shared_ptr<Texture> CreateSolid(int w, int h, const Color& color, const std::string& key = "");

    // Pixels.
    int width() const;
    int height() const;
    // The colour at pixel (x, y), origin top-left; transparent black outside the picture.
    Color GetPixel(int x, int y) const;
    // The CPU-side pixels (SDL_PIXELFORMAT_RGBA32); never null for a texture made by the
    // functions above.
    SDL_Surface* surface() const { return surface_; }
    // True when every pixel has full alpha, so the picture hides what it is drawn over. Read
    // from the pixels on first use and kept (until ReleaseGpu).
    bool opaque() const;

    // The GPU copy for this renderer, made on first use; null when the renderer draws nothing or
    // the upload failed (logged once).
    SDL_Texture* GpuTexture(Renderer& renderer) const;
    // Unique to these pixels: no other texture has it, and it changes with ReleaseGpu.
    uint64_t pixelsId() const { return pixelsId_; }

    // The copy for blended drawing into the software target, made on first use; null when the
    // conversion failed (logged once).
    const BlitPicture* blitPicture() const;
    // Frees every GPU and blit copy and what was read from the pixels; the next draw makes them
    // again (after the pixels were changed).
    void ReleaseGpu() const;

private:
    struct GpuCopy {
        uint64_t rendererId;
        SDL_Texture* texture;
    };
    SDL_Surface* surface_ = nullptr;
    mutable std::vector<GpuCopy> gpu_; // a cache: drawing a texture does not change it
    mutable bool uploadFailed_ = false;
    mutable uint64_t pixelsId_;
    mutable std::unique_ptr<BlitPicture> blit_;
    mutable bool blitFailed_ = false;
    enum class Opacity : uint8_t { Unknown, Opaque, Translucent };
    mutable Opacity opacity_ = Opacity::Unknown;
};

} // namespace engine
