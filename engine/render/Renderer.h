#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/SurfaceBlend.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace engine {

class LayerCache;
class Texture;

// The drawing interface shared by the world camera and every draw layer (the UI toolkit).
// Everything is in pixels of the 1080 × 1920 portrait reference picture, origin top-left, y down;
// the backend maps that picture to the window. Colours are 0–1 and multiply the texture;
// their alpha is the opacity. Draws are batched and reach SDL in order at the latest at Flush();
// a Renderer without an SDL renderer (the no-drawing backend) accepts every call and draws nothing.
// Main thread only.
class Renderer {
public:
    static constexpr int kReferenceWidth = 1080;
    static constexpr int kReferenceHeight = 1920;

    // `sdl` may be null: then nothing is drawn. The SDL renderer must outlive this object.
    explicit Renderer(SDL_Renderer* sdl);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    bool drawing() const { return sdl_ != nullptr; }
    // The software renderer's own target surface (ARGB8888), when there is one: blended fills,
    // tinted pictures and stretched ones are then drawn into it directly, and with `allPictures`
    // untinted ones at their own size too (SDL rounds their blend a little differently). Null
    // (the default) leaves all to SDL.
    void SetDirectTarget(SDL_Surface* surface, bool allPictures = false) {
        direct_ = surface;
        directAll_ = allPictures;
    }
    SDL_Renderer* sdlRenderer() const { return sdl_; }
    // Unique for the process; textures key their GPU copies by it.
    uint64_t id() const { return id_; }
    static bool IsAlive(uint64_t rendererId);

    // A textured quad. `corners` are where the source rectangle's top-left, top-right,
    // bottom-right and bottom-left corners land, in reference pixels (any shape: rotated,
    // mirrored, sheared). `source` is in texture pixels (origin top-left). A null texture
    // fills the quad with `color`; a texture without pixels draws nothing.
    void DrawQuad(const Texture* texture, const PixelRect& source, const std::array<Vec2, 4>& corners,
                  const Color& color, BlendMode blend = BlendMode::Alpha);
    // The whole texture on the quad.
    void DrawQuad(const Texture* texture, const std::array<Vec2, 4>& corners, const Color& color,
                  BlendMode blend = BlendMode::Alpha);
    // An axis-aligned rectangle of one colour.
    void FillRect(const PixelRect& rect, const Color& color, BlendMode blend = BlendMode::Alpha);
    // Triangles: every three entries of `indices` (into `vertices`) make one. A null texture
    // draws the vertex colours alone. Indices out of range drop the call, with a logged error.
    void DrawTriangles(const Texture* texture, std::span<const Vertex> vertices, std::span<const int> indices,
                       BlendMode blend = BlendMode::Alpha);

    // Rectangular clip in reference pixels (edges rounded to whole pixels), nested: each push
    // intersects with the clip in force. A pop without a push is logged and ignored.
    void PushClip(const PixelRect& rect);
    void PopClip();
    // The clip in force; the whole reference picture when none was pushed.
    PixelRect currentClip() const;
    int clipDepth() const { return static_cast<int>(clips_.size()); }

    // A layer (group transparency): what is drawn until PopLayer is composed on its own and then
    // blended over the frame at `opacity` (0–1) as one picture. `key` names the layer across
    // frames, so that its composed picture is kept while it draws the same; at full opacity it
    // is composed only once it drew the same in two frames in a row, drawn straight until then. False, with nothing
    // changed, when this renderer cannot compose layers (only a software target can) or a layer
    // is already open: then draw with the opacity multiplied in.
    bool PushLayer(uint64_t key, float opacity);
    void PopLayer();
    // Layers composed anew (not reused) so far; for tests.
    int layersComposed() const;

    // A texture from an SDL surface (for text glyphs), uploaded for this renderer at once.
    // Null, logged, when the surface is null or unusable. The caller keeps its surface.
    std::shared_ptr<Texture> CreateTexture(SDL_Surface* surface, const std::string& key = "");

    // Sends the batched draws to SDL.
    void Flush();

    // Used by the render system around a frame: clears to `background` (opaque) and drops clips.
    void BeginFrame(const Color& background);
    // The same without clearing: the frame goes on over what the target holds.
    void BeginOverlayFrame();
    void EndFrame();

    // Counters of the current frame, for tests and tuning.
    int trianglesThisFrame() const { return triangles_; }
    int batchesThisFrame() const { return batches_; }

private:
    bool Use(const Texture* texture, BlendMode blend);
    // An untextured quad whose edges run along the screen's axes, filled as one rectangle; false
    // (nothing drawn) for any other shape.
    bool FillAligned(const std::array<Vec2, 4>& corners, const Color& color, BlendMode blend);
    // A tinted picture on an upright quad, drawn straight into the direct target; false (nothing
    // drawn) when it must go through SDL.
    bool BlitAligned(const Texture& texture, const PixelRect& source, const std::array<Vec2, 4>& corners,
                     const Color& color);
    SurfaceBlend::Box ClipBox() const;
    bool Recording() const;
    void CloseLayer();
    // The screen area the corners reach inside the clip, in whole pixels.
    SurfaceBlend::Box Extent(std::span<const Vec2> corners) const;
    void ApplyClip();

    SDL_Renderer* sdl_;
    SDL_Surface* direct_ = nullptr;
    bool directAll_ = false;
    uint64_t id_;
    // Untextured draws are triangles textured with this white pixel: SDL's software renderer
    // drops additive blending on untextured geometry, and turns triangle pairs that look like
    // rectangles into rectangle copies that mishandle blending and clipping of such a pixel.
    std::shared_ptr<Texture> white_;
    // The batch being collected: one texture, one blend mode, one clip.
    SDL_Texture* batchTexture_ = nullptr;
    BlendMode batchBlend_ = BlendMode::Alpha;
    bool batchOpen_ = false;
    std::vector<float> xy_;       // positions, 2 floats a vertex
    std::vector<uint32_t> rgba_;  // colours as SDL_Color bytes
    std::vector<float> uv_;       // texture coordinates, 2 floats a vertex
    std::vector<int> indices_;
    std::vector<PixelRect> clips_;
    std::unique_ptr<LayerCache> layers_; // made by the first layer
    int triangles_ = 0;
    int batches_ = 0;
};

} // namespace engine
