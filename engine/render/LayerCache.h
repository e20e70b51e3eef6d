#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/SurfaceBlend.h"

struct SDL_Surface;

namespace engine {

class Renderer;
class Texture;

// The layers of a software target (group transparency): a layer's draws are recorded, composed
// over a transparent picture by a renderer of its own, and that picture blended over the target
// at the layer's opacity. The composed picture is kept per layer key for as long as the layer
// records the same draws, so a fade, which changes only the opacity, costs one blend a frame, and
// a still window one blend instead of all its pictures.
class LayerCache {
public:
    struct Draw {
        enum class Kind : uint8_t { Quad, Triangles, PushClip, PopClip };
        Kind kind = Kind::Quad;
        const Texture* texture = nullptr; // valid in the frame it was recorded
        uint64_t pixels = 0;              // the texture's pixelsId, 0 without one
        PixelRect source, clip;
        std::array<Vec2, 4> corners{};
        Color color;
        BlendMode blend = BlendMode::Alpha;
        std::vector<Vertex> vertices;
        std::vector<int> indices;
        SurfaceBlend::Box extent{}; // what Record was given
        bool operator==(const Draw& o) const;
    };

    LayerCache();
    ~LayerCache();
    LayerCache(const LayerCache&) = delete;
    LayerCache& operator=(const LayerCache&) = delete;

    bool recording() const { return recording_; }
    // Starts recording the layer `key`, to be blended at alpha/255 inside `clip`.
    void Begin(uint64_t key, uint8_t alpha, SurfaceBlend::Box clip);
    // `extent` is the screen area the draw can reach (already clipped).
    void Record(Draw draw, SurfaceBlend::Box extent);
    // Ends recording: composes the layer unless its picture is kept, and blends it over `target`.
    // False when it did not (a layer at full opacity whose draws changed, or a failed compose):
    // then DrawDirect draws them.
    bool End(SDL_Surface* target);
    // The draws of the layer just ended, each at the layer's opacity, through `renderer`.
    void DrawDirect(Renderer& renderer) const;
    // Forgets the layers not drawn since the last call.
    void EndFrame();
    // How many layers were composed anew (not reused) since the cache was made; for tests.
    int composed() const { return composed_; }

private:
    struct Kept;
    Kept& Find(uint64_t key);
    bool Compose(Kept& layer);
    // Whether `d` is a plain fill of an upright box holding all of `b`.
    static bool FillsBox(const Draw& d, SurfaceBlend::Box b);
    // Draws layer.draws[from, to) into the composing picture, inside `clip`.
    void DrawRange(const Kept& layer, size_t from, size_t to, SurfaceBlend::Box clip);
    // Cuts one composed row into the layer's parts.
    static void Cut(Kept& layer, const uint32_t* row, int w);
    // Large layers are blended by two threads, rows split between them.
    void BlendOver(const Kept& layer, SDL_Surface* target) const;
    // Row r of the layer over the target's row `dst`, inside [x0, x1), at opacity k/255.
    static void BlendRow(const Kept& layer, size_t r, uint32_t* dst, int x0, int x1, uint8_t k);

    std::vector<std::unique_ptr<Kept>> kept_;
    const Kept* last_ = nullptr; // the layer ended last, this frame
    bool recording_ = false;
    uint64_t key_ = 0;
    uint8_t alpha_ = 255;
    SurfaceBlend::Box clip_{}, bounds_{};
    std::vector<Draw> draws_;
    // The composing renderer and its picture, made on first use and shared by every layer.
    SDL_Surface* surface_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    std::vector<uint32_t> fillRow_;
    int composed_ = 0;
};

} // namespace engine
