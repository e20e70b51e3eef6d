/*
 * Turns quads and triangles in reference pixels into SDL geometry. A draw is recorded if a layer
 * is open, painted at once by a rectangle shortcut if it qualifies, or else appended to shared
 * vertex arrays that Flush submits in one call. A change of texture, blend mode or clip flushes
 * first, and so do the shortcuts before they paint, which keeps the painting order. Clips form a
 * stack in which each entry is already cut to the one below. A frame runs from BeginFrame or
 * BeginOverlayFrame to EndFrame, with pushes and pops matched in between.
 */
#include "engine/render/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "engine/core/Log.h"
#include "engine/render/BlitPicture.h"
#include "engine/render/LayerCache.h"
#include "engine/render/SurfaceBlend.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

// Counts up without reusing a number, so an id kept after its renderer is gone does not match a
// later one in IsAlive.
uint64_t g_nextId = 1;
std::unordered_set<uint64_t>& LiveIds() {
    static std::unordered_set<uint64_t> ids;
    return ids;
}

uint32_t PackColor(const Color& c) {
    // Adding 0.5 rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128, where plain truncation would
    // give 127.
    auto byte = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    SDL_Color sc{byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
    uint32_t out;
    // Copies the bytes in SDL_Color's own layout, so Flush can pass the packed array as SDL_Color
    // on any byte order.
    std::memcpy(&out, &sc, sizeof out);
    return out;
}

// A draw as a layer records it.
LayerCache::Draw Recorded(LayerCache::Draw::Kind kind, const Texture* texture, BlendMode blend) {
    LayerCache::Draw d;
    d.kind = kind;
    d.texture = texture;
    d.pixels = texture ? texture->pixelsId() : 0;
    d.blend = blend;
    return d;
}

SDL_BlendMode ToSdl(BlendMode b) {
    switch (b) {
    case BlendMode::Additive: return SDL_BLENDMODE_ADD;
    case BlendMode::Opaque: return SDL_BLENDMODE_NONE;
    case BlendMode::Alpha: break;
    }
    return SDL_BLENDMODE_BLEND;
}

} // namespace

Renderer::Renderer(SDL_Renderer* sdl) : sdl_(sdl), id_(g_nextId++) {
    LiveIds().insert(id_);
    // Untextured draws sample this pixel, and multiplying by white leaves their colour unchanged.
    // Without an SDL renderer there is none, so the draw methods must return before they reach
    // Use.
    if (sdl_) white_ = Texture::CreateSolid(1, 1, Color::White(), "white-pixel");
}

Renderer::~Renderer() {
    // Released while the id still counts as alive, so an IsAlive query made during their
    // destruction still answers true.
    layers_.reset();
    white_.reset();
    LiveIds().erase(id_);
}

bool Renderer::IsAlive(uint64_t rendererId) { return LiveIds().count(rendererId) != 0; }

bool Renderer::Use(const Texture* texture, BlendMode blend) {
    SDL_Texture* tex = (texture ? texture : white_.get())->GpuTexture(*this);
    if (!tex) return false; // a picture without pixels, or one SDL refused (logged once)
    // One SDL geometry call takes one texture and one blend mode. The flush must come before the
    // assignments below, because Flush draws with the batch fields.
    if (batchOpen_ && (tex != batchTexture_ || blend != batchBlend_)) Flush();
    batchTexture_ = tex;
    batchBlend_ = blend;
    batchOpen_ = true;
    return true;
}

void Renderer::DrawQuad(const Texture* texture, const PixelRect& source, const std::array<Vec2, 4>& corners,
                        const Color& color, BlendMode blend) {
    // For an empty clip ApplyClip leaves SDL's clip as it was, so this test is what keeps the draw
    // off the picture.
    if (!sdl_ || currentClip().empty()) return;
    if (Recording()) {
        LayerCache::Draw d = Recorded(LayerCache::Draw::Kind::Quad, texture, blend);
        d.source = source;
        d.corners = corners;
        d.color = color;
        layers_->Record(std::move(d), Extent(corners));
        return;
    }
    // The shortcuts paint at once, so they may only be tried after the recording branch above.
    if (!texture && blend != BlendMode::Additive && FillAligned(corners, color, blend)) return;
    if (!texture) {
        const Vertex v[4] = {{corners[0], color, {}}, {corners[1], color, {}}, {corners[2], color, {}}, {corners[3], color, {}}};
        static constexpr int kQuad[6] = {0, 1, 2, 0, 2, 3};
        DrawTriangles(nullptr, v, kQuad, blend);
        return;
    }
    if (direct_ && blend == BlendMode::Alpha && BlitAligned(*texture, source, corners, color)) return;
    if (!Use(texture, blend)) return;
    // A 64-pixel-wide texture with source x 16 and width 32 gives u from 0.25 to 0.75. A texture
    // without a size keeps all coordinates at 0 instead of dividing by zero.
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    if (texture->width() > 0 && texture->height() > 0) {
        const float tw = static_cast<float>(texture->width()), th = static_cast<float>(texture->height());
        u0 = source.x / tw;
        v0 = source.y / th;
        u1 = (source.x + source.w) / tw;
        v1 = (source.y + source.h) / th;
    }
    // Two floats per vertex, so half the array size is the number of vertices waiting. Read after
    // Use, which may flush and empty the arrays.
    const int base = static_cast<int>(xy_.size() / 2);
    const uint32_t c = PackColor(color);
    const float uvs[8] = {u0, v0, u1, v0, u1, v1, u0, v1};
    for (int i = 0; i < 4; ++i) {
        xy_.push_back(corners[i].x);
        xy_.push_back(corners[i].y);
        rgba_.push_back(c);
        uv_.push_back(uvs[i * 2]);
        uv_.push_back(uvs[i * 2 + 1]);
    }
    // Two triangles sharing the diagonal from corner 0 to corner 2. With 8 vertices already
    // waiting, the indices added are 8, 9, 10, 8, 10, 11.
    for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
    triangles_ += 2;
}

// False means the quad is not aligned to the axes and the caller must draw it as triangles; true
// means it is dealt with, even if there was nothing to fill.
bool Renderer::FillAligned(const std::array<Vec2, 4>& c, const Color& color, BlendMode blend) {
    constexpr float kEps = 1e-3f;
    auto same = [](float a, float b) { return std::abs(a - b) < kEps; };
    // Either corner 0 to 1 runs along x (rows) or, for a quad turned by a quarter, along y (cols).
    // In both cases corners 0 and 2 are opposite, so their minimum and maximum give the rectangle,
    // mirrored or not.
    const bool rows = same(c[0].y, c[1].y) && same(c[2].y, c[3].y) && same(c[0].x, c[3].x) && same(c[1].x, c[2].x);
    const bool cols = same(c[0].x, c[1].x) && same(c[2].x, c[3].x) && same(c[0].y, c[3].y) && same(c[1].y, c[2].y);
    if (!rows && !cols) return false;
    // Edges rounded as the triangle rasteriser covers pixel centres, so both ways fill alike.
    const float x0 = std::round(std::min(c[0].x, c[2].x)), x1 = std::round(std::max(c[0].x, c[2].x));
    const float y0 = std::round(std::min(c[0].y, c[2].y)), y1 = std::round(std::max(c[0].y, c[2].y));
    // A sliver from 10.2 to 10.4 has both edges rounded to 10 and covers no pixel centre.
    if (x1 <= x0 || y1 <= y0) return true;
    // A software renderer fills a rectangle in one blended pass, where a triangle pair is
    // rasterised pixel by pixel with interpolated colours: a full-screen dim costs 25 times more.
    Flush();
    SDL_Color sc;
    const uint32_t packed = PackColor(color);
    std::memcpy(&sc, &packed, sizeof sc);
    if (direct_ && blend == BlendMode::Alpha) {
        // SDL holds a command queue of its own. Both queues must reach the surface before its
        // pixels are written directly, or earlier draws would land on top of this one.
        SDL_RenderFlush(sdl_);
        // SDL's clip rectangle governs SDL's own draws, so the direct fill is handed the clip as a
        // box.
        SurfaceBlend::Fill(direct_, {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1)},
                           ClipBox(), {sc.r, sc.g, sc.b, sc.a});
        ++batches_;
        triangles_ += 2;
        return true;
    }
    SDL_SetRenderDrawBlendMode(sdl_, ToSdl(blend));
    SDL_SetRenderDrawColor(sdl_, sc.r, sc.g, sc.b, sc.a);
    const SDL_FRect r{x0, y0, x1 - x0, y1 - y0};
    if (SDL_RenderFillRectF(sdl_, &r) != 0) Log::Error(std::string("SDL_RenderFillRect failed: ") + SDL_GetError());
    ++batches_;
    triangles_ += 2;
    return true;
}

bool Renderer::BlitAligned(const Texture& texture, const PixelRect& source, const std::array<Vec2, 4>& c,
                           const Color& color) {
    // A tinted or fading picture, or a stretched one: SDL's own blit of an untinted one at its
    // size is as fast, but its modulated and its stretched ones go pixel by pixel through generic
    // code (a fading window costs 5 times more, a full-screen advert picture 10).
    const uint32_t packed = PackColor(color);
    constexpr float kEps = 1e-3f;
    auto same = [](float a, float b) { return std::abs(a - b) < kEps; };
    // Corner 0 must be the top left and corner 2 the bottom right; mirrored or turned pictures go
    // through the triangle path.
    const bool upright = same(c[0].y, c[1].y) && same(c[2].y, c[3].y) && same(c[0].x, c[3].x) &&
                         same(c[1].x, c[2].x) && c[0].x < c[1].x && c[0].y < c[3].y;
    if (!upright) return false;
    const SurfaceBlend::Box box{static_cast<int>(std::round(c[0].x)), static_cast<int>(std::round(c[0].y)),
                                static_cast<int>(std::round(c[2].x)), static_cast<int>(std::round(c[2].y))};
    const SurfaceBlend::Box src{static_cast<int>(std::round(source.x)), static_cast<int>(std::round(source.y)),
                                static_cast<int>(std::round(source.x + source.w)),
                                static_cast<int>(std::round(source.y + source.h))};
    if (box.x1 <= box.x0 || box.y1 <= box.y0) return true;
    // Four bytes of 255 are opaque white, meaning no tint. A 64 × 64 source on 64 × 64 pixels is
    // thus left to SDL, unless directAll_ is set.
    if (packed == 0xffffffffu && !directAll_ && box.x1 - box.x0 == src.x1 - src.x0 && box.y1 - box.y0 == src.y1 - src.y0)
        return false;
    // Asked for before the flushes, so a texture that has no such picture leaves the open batch
    // intact.
    const BlitPicture* picture = texture.blitPicture();
    if (!picture) return false;
    Flush();
    SDL_RenderFlush(sdl_);
    SDL_Color sc;
    std::memcpy(&sc, &packed, sizeof sc);
    // On false the caller still draws the picture as a textured quad; the flushes above have only
    // split a batch.
    if (!SurfaceBlend::Blit(direct_, box, ClipBox(), *picture, src, {sc.r, sc.g, sc.b, sc.a})) return false;
    ++batches_;
    triangles_ += 2;
    return true;
}

SurfaceBlend::Box Renderer::ClipBox() const {
    const PixelRect c = currentClip();
    // Rounds the edges, not the size, as ApplyClip does: x 10.4 with width 10.2 gives edges 10 and
    // 21, where a rounded width would end at 20.
    return {static_cast<int>(std::lround(c.x)), static_cast<int>(std::lround(c.y)),
            static_cast<int>(std::lround(c.x + c.w)), static_cast<int>(std::lround(c.y + c.h))};
}

void Renderer::DrawQuad(const Texture* texture, const std::array<Vec2, 4>& corners, const Color& color, BlendMode blend) {
    PixelRect all{0, 0, texture ? static_cast<float>(texture->width()) : 0.0f,
                  texture ? static_cast<float>(texture->height()) : 0.0f};
    DrawQuad(texture, all, corners, color, blend);
}

void Renderer::FillRect(const PixelRect& r, const Color& color, BlendMode blend) {
    // The corners go round from the top left, the order the shared quad indices rely on.
    DrawQuad(nullptr, {}, {Vec2{r.x, r.y}, Vec2{r.x + r.w, r.y}, Vec2{r.x + r.w, r.y + r.h}, Vec2{r.x, r.y + r.h}},
             color, blend);
}

void Renderer::DrawTriangles(const Texture* texture, std::span<const Vertex> vertices, std::span<const int> indices,
                             BlendMode blend) {
    if (!sdl_ || currentClip().empty() || indices.empty()) return;
    const int n = static_cast<int>(vertices.size());
    // The whole list is checked before anything is recorded or appended, so one bad index drops
    // the entire draw and never leaves half of it in the batch.
    for (int i : indices) {
        if (i < 0 || i >= n) {
            Log::Error("DrawTriangles: index " + std::to_string(i) + " outside " + std::to_string(n) + " vertices");
            return;
        }
    }
    if (indices.size() % 3 != 0) {
        Log::Error("DrawTriangles: " + std::to_string(indices.size()) + " indices is not whole triangles");
        return;
    }
    if (Recording()) {
        LayerCache::Draw d = Recorded(LayerCache::Draw::Kind::Triangles, texture, blend);
        // The spans only borrow the caller's data, while the recorded draw outlives this call and
        // needs copies.
        d.vertices.assign(vertices.begin(), vertices.end());
        d.indices.assign(indices.begin(), indices.end());
        std::vector<Vec2> reach;
        reach.reserve(vertices.size());
        for (const Vertex& v : vertices)
            reach.push_back(v.position);
        layers_->Record(std::move(d), Extent(reach));
        return;
    }
    if (!Use(texture, blend)) return;
    const int base = static_cast<int>(xy_.size() / 2);
    if (texture) {
        for (const Vertex& v : vertices) {
            xy_.push_back(v.position.x);
            xy_.push_back(v.position.y);
            rgba_.push_back(PackColor(v.color));
            uv_.push_back(v.uv.x);
            uv_.push_back(v.uv.y);
        }
        for (int i : indices) indices_.push_back(base + i);
    } else {
        // Untextured: every triangle gets corners of its own that span the white pixel, so that
        // SDL takes them as triangles (see white_).
        static constexpr float kCornerUv[6] = {0, 0, 1, 0, 0, 1};
        // Vertices are repeated per index, not shared: indices 0, 1, 2, 0, 2, 3 over four vertices
        // add six, numbered base to base + 5. A shared vertex could not hold a different
        // white-pixel corner for each of its triangles.
        for (size_t k = 0; k < indices.size(); ++k) {
            const Vertex& v = vertices[static_cast<size_t>(indices[k])];
            xy_.push_back(v.position.x);
            xy_.push_back(v.position.y);
            rgba_.push_back(PackColor(v.color));
            uv_.push_back(kCornerUv[(k % 3) * 2]);
            uv_.push_back(kCornerUv[(k % 3) * 2 + 1]);
            indices_.push_back(base + static_cast<int>(k));
        }
    }
    triangles_ += static_cast<int>(indices.size() / 3);
}

void Renderer::Flush() {
    if (!sdl_ || indices_.empty()) {
        xy_.clear();
        rgba_.clear();
        uv_.clear();
        indices_.clear();
        batchOpen_ = false;
        return;
    }
    // SDL keeps the blend mode on the texture itself, so it is set right before submitting; the
    // same texture may have served a batch with another mode.
    if (batchTexture_) SDL_SetTextureBlendMode(batchTexture_, ToSdl(batchBlend_));
    else SDL_SetRenderDrawBlendMode(sdl_, ToSdl(batchBlend_));
    const int count = static_cast<int>(xy_.size() / 2);
    // Positions and texture coordinates advance by two floats per vertex, colours by one packed
    // 32-bit value.
    if (SDL_RenderGeometryRaw(sdl_, batchTexture_, xy_.data(), 2 * sizeof(float),
                              reinterpret_cast<const SDL_Color*>(rgba_.data()), sizeof(uint32_t), uv_.data(),
                              2 * sizeof(float), count, indices_.data(), static_cast<int>(indices_.size()),
                              sizeof(int)) != 0) {
        Log::Error(std::string("SDL_RenderGeometry failed: ") + SDL_GetError());
    }
    // The arrays are emptied after a failure too, so the same triangles are not submitted again
    // with the next batch.
    ++batches_;
    xy_.clear();
    rgba_.clear();
    uv_.clear();
    indices_.clear();
    batchOpen_ = false;
}

PixelRect Renderer::currentClip() const {
    if (clips_.empty()) return {0, 0, static_cast<float>(kReferenceWidth), static_cast<float>(kReferenceHeight)};
    return clips_.back();
}

void Renderer::PushClip(const PixelRect& rect) {
    // While recording, the clip is noted in the layer and also put in force here, because Extent
    // and the empty-clip tests read the real stack.
    if (Recording()) {
        LayerCache::Draw d = Recorded(LayerCache::Draw::Kind::PushClip, nullptr, BlendMode::Alpha);
        d.clip = rect;
        layers_->Record(std::move(d), {});
    }
    // The waiting triangles belong to the old clip, and SDL applies whichever clip is set when
    // they are submitted.
    Flush();
    // Cut to the current clip, so an inner clip cannot widen an outer one: x 50–150 inside 0–100
    // leaves 50–100.
    clips_.push_back(currentClip().Intersect(rect));
    ApplyClip();
}

void Renderer::PopClip() {
    if (clips_.empty()) {
        Log::Error("PopClip without PushClip");
        return;
    }
    if (Recording()) {
        layers_->Record(Recorded(LayerCache::Draw::Kind::PopClip, nullptr, BlendMode::Alpha), {});
    }
    Flush();
    clips_.pop_back();
    ApplyClip();
}

void Renderer::ApplyClip() {
    if (!sdl_) return;
    if (clips_.empty()) {
        SDL_RenderSetClipRect(sdl_, nullptr);
        return;
    }
    const PixelRect& c = clips_.back();
    if (c.empty()) return; // nothing is drawn while it is in force
    const int x0 = static_cast<int>(std::lround(c.x)), y0 = static_cast<int>(std::lround(c.y));
    const int x1 = static_cast<int>(std::lround(c.x + c.w)), y1 = static_cast<int>(std::lround(c.y + c.h));
    // A clip from 10.1 to 10.3 is not empty but rounds to no width; it gets one pixel.
    SDL_Rect r{x0, y0, std::max(x1 - x0, 1), std::max(y1 - y0, 1)};
    SDL_RenderSetClipRect(sdl_, &r);
}

std::shared_ptr<Texture> Renderer::CreateTexture(SDL_Surface* surface, const std::string& key) {
    auto t = Texture::FromSurface(surface, key);
    // Asks for the GPU texture now instead of at the first draw. The result is not checked: the
    // texture is returned even if SDL gave none.
    if (t) t->GpuTexture(*this);
    return t;
}

bool Renderer::Recording() const { return layers_ && layers_->recording(); }

SurfaceBlend::Box Renderer::Extent(std::span<const Vec2> corners) const {
    if (corners.empty()) return {};
    Vec2 lo = corners[0], hi = corners[0];
    for (const Vec2& p : corners) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    const SurfaceBlend::Box c = ClipBox();
    // Whole pixels around the shape; a non-finite edge reaches to the clip.
    auto px = [](float v, int otherwise) { return std::isfinite(v) ? static_cast<int>(std::clamp(v, -1e6f, 1e6f)) : otherwise; };
    // Edges 10.2 and 20.7 widen to 10 and 21, then are cut to the clip. A shape wholly outside
    // ends up with crossed edges, such as 200 to 100, which is an empty box. The clamp in px keeps
    // huge values within int.
    return {std::max(px(std::floor(lo.x), c.x0), c.x0), std::max(px(std::floor(lo.y), c.y0), c.y0),
            std::min(px(std::ceil(hi.x), c.x1), c.x1), std::min(px(std::ceil(hi.y), c.y1), c.y1)};
}

bool Renderer::PushLayer(uint64_t key, float opacity) {
    // Layers do not nest. After false the caller must not call PopLayer, which would close the
    // outer layer if one is recording and log an error otherwise.
    if (!sdl_ || !direct_ || Recording() || !std::isfinite(opacity)) return false;
    if (!layers_) layers_ = std::make_unique<LayerCache>();
    // What was drawn before the layer has to be on the surface before the layer is combined with
    // it.
    Flush();
    SDL_RenderFlush(sdl_);
    layers_->Begin(key, static_cast<uint8_t>(std::clamp(opacity, 0.0f, 1.0f) * 255.0f + 0.5f), ClipBox());
    return true;
}

void Renderer::PopLayer() {
    if (!Recording()) {
        Log::Error("PopLayer without PushLayer");
        return;
    }
    CloseLayer();
}

void Renderer::CloseLayer() {
    // When End returns false, the layer goes through DrawDirect with this renderer instead.
    // Closing counts as one batch either way.
    if (!layers_->End(direct_)) layers_->DrawDirect(*this);
    ++batches_;
}

int Renderer::layersComposed() const { return layers_ ? layers_->composed() : 0; }

void Renderer::BeginOverlayFrame() {
    // Leftover triangles are dropped, not flushed, as they belong to no frame that is still open.
    // The picture itself is not cleared here.
    xy_.clear();
    rgba_.clear();
    uv_.clear();
    indices_.clear();
    batchOpen_ = false;
    clips_.clear();
    triangles_ = 0;
    batches_ = 0;
    if (sdl_) SDL_RenderSetClipRect(sdl_, nullptr);
}

void Renderer::BeginFrame(const Color& background) {
    BeginOverlayFrame();
    if (!sdl_) return;
    auto byte = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
    // Alpha is fixed at 255, so the picture starts opaque whatever alpha the background colour
    // carries.
    SDL_SetRenderDrawColor(sdl_, byte(background.r), byte(background.g), byte(background.b), 255);
    SDL_RenderClear(sdl_);
}

void Renderer::EndFrame() {
    // An open layer is closed before the final Flush, so triangles that closing it may add to the
    // batch are still drawn in this frame.
    if (Recording()) {
        Log::Error("a draw layer left a layer open");
        CloseLayer();
    }
    if (layers_) layers_->EndFrame();
    Flush();
    // Checked after the Flush, because the last triangles still need their clip. ApplyClip on the
    // empty stack then switches SDL's clip off.
    if (!clips_.empty()) {
        Log::Error("a draw layer left " + std::to_string(clips_.size()) + " clip(s) pushed");
        clips_.clear();
        ApplyClip();
    }
}

} // namespace engine
