#include "engine/render/LayerCache.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/render/BlendRows.h"
#include "engine/render/BlitPicture.h"
#include "engine/render/Renderer.h"
#include "engine/render/RowWorkers.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {
// No colour above its alpha, so that no blend overflows.
uint32_t Premultiplied(uint32_t v) {
    uint32_t out;
    BlendRows::ClampToAlpha(&out, &v, 1);
    return out;
}

bool SameVertex(const Vertex& a, const Vertex& b) {
    return a.position == b.position && a.color == b.color && a.uv == b.uv;
}

// Runs of one colour at least this long are blended as fills.
constexpr int kUniformRun = 64;
// Rows composed at a time: a band of the widest layer stays well inside a core's cache.
constexpr int kBandRows = 32;

// The pixels of each row that a draw covers opaquely whatever lies under them: those of an
// untinted upright picture at its own size (the blend stores such pixels as they are).
class OpaqueCover {
public:
    explicit OpaqueCover(const LayerCache::Draw& d) {
        const auto& c = d.corners;
        const bool upright = c[0].y == c[1].y && c[2].y == c[3].y && c[0].x == c[3].x && c[1].x == c[2].x &&
                             c[0].x < c[1].x && c[0].y < c[3].y;
        const bool white = d.color.r >= 1 && d.color.g >= 1 && d.color.b >= 1 && d.color.a >= 1;
        if (d.kind != LayerCache::Draw::Kind::Quad || !d.texture || d.blend != BlendMode::Alpha || !upright || !white)
            return;
        const int bx = static_cast<int>(std::round(c[0].x)), by = static_cast<int>(std::round(c[0].y));
        const int sx = static_cast<int>(std::round(d.source.x)), sy = static_cast<int>(std::round(d.source.y));
        const int sw = static_cast<int>(std::round(d.source.x + d.source.w)) - sx;
        const int sh = static_cast<int>(std::round(d.source.y + d.source.h)) - sy;
        if (static_cast<int>(std::round(c[2].x)) - bx != sw || static_cast<int>(std::round(c[2].y)) - by != sh) return;
        picture_ = d.texture->blitPicture();
        if (!picture_ || sx < 0 || sy < 0 || sx + sw > picture_->width() || sy + sh > picture_->height()) {
            picture_ = nullptr;
            return;
        }
        dx_ = bx - sx;
        dy_ = by - sy;
        // Only where the draw reaches: the picture's own rectangle within the draw's extent.
        reach_ = {std::max(bx, d.extent.x0), std::max(by, d.extent.y0), std::min(bx + sw, d.extent.x1),
                  std::min(by + sh, d.extent.y1)};
    }
    // [x0, x1) of screen row y; empty when none.
    BlitPicture::Span Row(int y) const {
        if (!picture_ || y < reach_.y0 || y >= reach_.y1) return {0, 0};
        const BlitPicture::Span o = picture_->opaque(y - dy_);
        const int x0 = std::max(o.x0 + dx_, reach_.x0), x1 = std::min(o.x1 + dx_, reach_.x1);
        return x1 > x0 ? BlitPicture::Span{x0, x1} : BlitPicture::Span{0, 0};
    }

private:
    const BlitPicture* picture_ = nullptr;
    int dx_ = 0, dy_ = 0;
    SurfaceBlend::Box reach_{};
};

constexpr SurfaceBlend::Box kNothing{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
bool Empty(const SurfaceBlend::Box& b) { return b.x1 <= b.x0 || b.y1 <= b.y0; }
} // namespace

// A composed layer: its draws and the pixels they cover (premultiplied ARGB), each row cut into
// parts: long runs of one colour, blended as plain fills, and the pixels between them, packed in
// the order they are blended so that the blend reads them as one stream.
struct LayerCache::Kept {
    struct Part {
        int x0, x1;       // in the row, from the bounds' left edge
        uint32_t color;   // of a run
        size_t pixels;    // where the others start in `packed`
        bool uniform;
    };
    uint64_t key = 0;
    bool recorded = false, valid = false, used = false; // draws kept; picture composed from them
    std::vector<Draw> draws;
    SurfaceBlend::Box bounds = kNothing;
    std::vector<uint32_t> packed;
    std::vector<Part> parts;
    std::vector<size_t> rowParts; // row y's parts are [rowParts[y], rowParts[y + 1])
};

bool LayerCache::Draw::operator==(const Draw& o) const {
    return kind == o.kind && pixels == o.pixels && source == o.source && clip == o.clip && corners == o.corners &&
           color == o.color && blend == o.blend && indices == o.indices &&
           std::equal(vertices.begin(), vertices.end(), o.vertices.begin(), o.vertices.end(), SameVertex);
}

LayerCache::LayerCache() = default;

LayerCache::~LayerCache() {
    SDL_Renderer* sdl = renderer_ ? renderer_->sdlRenderer() : nullptr;
    renderer_.reset(); // first, so that textures no longer take its copies for live ones
    if (sdl) SDL_DestroyRenderer(sdl);
    if (surface_) SDL_FreeSurface(surface_);
}

void LayerCache::Begin(uint64_t key, uint8_t alpha, SurfaceBlend::Box clip) {
    recording_ = true;
    key_ = key;
    alpha_ = alpha;
    clip_ = clip;
    bounds_ = kNothing;
    draws_.clear();
}

void LayerCache::Record(Draw draw, SurfaceBlend::Box e) {
    draw.extent = e;
    draws_.push_back(std::move(draw));
    if (Empty(e)) return;
    bounds_ = {std::min(bounds_.x0, e.x0), std::min(bounds_.y0, e.y0), std::max(bounds_.x1, e.x1),
               std::max(bounds_.y1, e.y1)};
}

LayerCache::Kept& LayerCache::Find(uint64_t key) {
    for (auto& k : kept_)
        if (k->key == key) return *k;
    kept_.push_back(std::make_unique<Kept>());
    kept_.back()->key = key;
    return *kept_.back();
}

bool LayerCache::End(SDL_Surface* target) {
    recording_ = false;
    Kept& layer = Find(key_);
    layer.used = true;
    const SurfaceBlend::Box& a = layer.bounds;
    const bool same = layer.recorded && layer.draws == draws_ && a.x0 == bounds_.x0 && a.y0 == bounds_.y0 &&
                      a.x1 == bounds_.x1 && a.y1 == bounds_.y1;
    if (!same) {
        layer.draws.swap(draws_);
        layer.bounds = bounds_;
        layer.recorded = true;
        layer.valid = false;
    }
    draws_.clear();
    // At full opacity the draws go straight to the target until they were the same twice: a layer
    // that changes every frame would cost its composing on top of its drawing.
    if (!layer.valid && (alpha_ < 255 || same)) {
        layer.valid = Compose(layer);
        ++composed_;
    }
    last_ = &layer;
    if (!layer.valid) return false;
    if (target) BlendOver(layer, target);
    return true;
}

void LayerCache::DrawDirect(Renderer& renderer) const {
    if (!last_) return;
    // Each draw faded on its own: the nearest the target comes to the layer without composing.
    const float k = alpha_ / 255.0f;
    for (const Draw& d : last_->draws) {
        switch (d.kind) {
        case Draw::Kind::Quad:
            renderer.DrawQuad(d.texture, d.source, d.corners, {d.color.r, d.color.g, d.color.b, d.color.a * k},
                              d.blend);
            break;
        case Draw::Kind::Triangles: {
            std::vector<Vertex> faded = d.vertices;
            for (Vertex& v : faded)
                v.color.a *= k;
            renderer.DrawTriangles(d.texture, faded, d.indices, d.blend);
            break;
        }
        case Draw::Kind::PushClip: renderer.PushClip(d.clip); break;
        case Draw::Kind::PopClip: renderer.PopClip(); break;
        }
    }
}

void LayerCache::EndFrame() {
    last_ = nullptr;
    kept_.erase(std::remove_if(kept_.begin(), kept_.end(), [](const std::unique_ptr<Kept>& k) { return !k->used; }),
                kept_.end());
    for (auto& k : kept_)
        k->used = false;
}

bool LayerCache::Compose(Kept& layer) {
    layer.packed.clear();
    layer.parts.clear();
    layer.rowParts.clear();
    const SurfaceBlend::Box b = layer.bounds;
    if (Empty(b)) return true;
    if (!surface_) {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, Renderer::kReferenceWidth, Renderer::kReferenceHeight, 32,
                                                  SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* sdl = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
        if (!sdl) {
            Log::Error(std::string("layer: cannot make its picture: ") + SDL_GetError());
            return false;
        }
        renderer_ = std::make_unique<Renderer>(sdl);
        // Its pictures are blended again when the layer is, so SDL's rounding buys nothing here.
        renderer_->SetDirectTarget(surface_, true);
    }
    const int w = b.x1 - b.x0;
    auto row = [&](int y) { return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface_->pixels) + y * surface_->pitch); };
    // Every row starts cleared, or, when the first draw fills the whole layer with one colour (a
    // dim), as that fill left it, the same in every row: drawn into one row and copied from it.
    size_t first = 0;
    fillRow_.assign(static_cast<size_t>(w), 0);
    if (FillsBox(layer.draws.front(), b)) {
        std::memset(row(b.y0) + b.x0, 0, static_cast<size_t>(w) * 4);
        DrawRange(layer, 0, 1, {b.x0, b.y0, b.x1, b.y0 + 1});
        fillRow_.assign(row(b.y0) + b.x0, row(b.y0) + b.x1);
        first = 1;
    }
    // Only the box the other draws reach is drawn and read back; the rest of the layer is the
    // starting row, cut once.
    SurfaceBlend::Box r = kNothing;
    for (size_t i = first; i < layer.draws.size(); ++i) {
        const SurfaceBlend::Box& e = layer.draws[i].extent;
        if (!Empty(e)) r = {std::min(r.x0, e.x0), std::min(r.y0, e.y0), std::max(r.x1, e.x1), std::max(r.y1, e.y1)};
    }
    r = {std::max(r.x0, b.x0), std::max(r.y0, b.y0), std::min(r.x1, b.x1), std::min(r.y1, b.y1)};
    if (Empty(r)) r = {b.x0, b.y0, b.x0, b.y0};
    Kept plain;
    Cut(plain, fillRow_.data(), w);
    auto plainRow = [&] {
        layer.rowParts.push_back(layer.parts.size());
        const size_t shift = layer.packed.size();
        for (Kept::Part part : plain.parts) {
            part.pixels += shift;
            layer.parts.push_back(part);
        }
        layer.packed.insert(layer.packed.end(), plain.packed.begin(), plain.packed.end());
    };
    for (int y = b.y0; y < r.y0; ++y)
        plainRow();
    const OpaqueCover cover(first < layer.draws.size() ? layer.draws[first] : layer.draws.front());
    auto start = [&](uint32_t* out, int x0, int x1) {
        if (x1 > x0) std::memcpy(out + x0, fillRow_.data() + (x0 - b.x0), static_cast<size_t>(x1 - x0) * 4);
    };
    // Band by band, so that starting, drawing and cutting a band find it in the cache.
    for (int y0 = r.y0; y0 < r.y1; y0 += kBandRows) {
        const int y1 = std::min(y0 + kBandRows, r.y1);
        for (int y = y0; y < y1; ++y) {
            const BlitPicture::Span o = cover.Row(y);
            if (o.x1 <= o.x0) {
                start(row(y), r.x0, r.x1);
            } else {
                start(row(y), r.x0, o.x0);
                start(row(y), o.x1, r.x1);
            }
        }
        DrawRange(layer, first, layer.draws.size(), {r.x0, y0, r.x1, y1});
        for (int y = y0; y < y1; ++y) {
            // Left and right of the box the row is the starting one.
            start(row(y), b.x0, r.x0);
            start(row(y), r.x1, b.x1);
            Cut(layer, row(y) + b.x0, w);
        }
    }
    for (int y = std::max(r.y1, b.y0); y < b.y1; ++y)
        plainRow();
    layer.rowParts.push_back(layer.parts.size());
    return true;
}

bool LayerCache::FillsBox(const Draw& d, SurfaceBlend::Box b) {
    if (d.kind != Draw::Kind::Quad || d.texture || d.blend != BlendMode::Alpha) return false;
    const auto& c = d.corners;
    // Upright only: the renderer fills those as whole-pixel boxes, the same in every row.
    const bool upright = c[0].y == c[1].y && c[2].y == c[3].y && c[0].x == c[3].x && c[1].x == c[2].x;
    if (!upright) return false;
    const float x0 = std::round(std::min(c[0].x, c[2].x)), x1 = std::round(std::max(c[0].x, c[2].x));
    const float y0 = std::round(std::min(c[0].y, c[2].y)), y1 = std::round(std::max(c[0].y, c[2].y));
    return x0 <= static_cast<float>(b.x0) && y0 <= static_cast<float>(b.y0) && x1 >= static_cast<float>(b.x1) &&
           y1 >= static_cast<float>(b.y1);
}

void LayerCache::DrawRange(const Kept& layer, size_t from, size_t to, SurfaceBlend::Box clip) {
    renderer_->BeginOverlayFrame();
    renderer_->PushClip({static_cast<float>(clip.x0), static_cast<float>(clip.y0), static_cast<float>(clip.x1 - clip.x0),
                         static_cast<float>(clip.y1 - clip.y0)});
    for (size_t i = from; i < to; ++i) {
        const Draw& d = layer.draws[i];
        switch (d.kind) {
        case Draw::Kind::Quad: renderer_->DrawQuad(d.texture, d.source, d.corners, d.color, d.blend); break;
        case Draw::Kind::Triangles: renderer_->DrawTriangles(d.texture, d.vertices, d.indices, d.blend); break;
        case Draw::Kind::PushClip: renderer_->PushClip(d.clip); break;
        case Draw::Kind::PopClip: renderer_->PopClip(); break;
        }
    }
    renderer_->PopClip();
    renderer_->EndFrame();
    SDL_RenderFlush(renderer_->sdlRenderer());
}

void LayerCache::Cut(Kept& layer, const uint32_t* in, int w) {
    layer.rowParts.push_back(layer.parts.size());
    for (int x = 0; x < w;) {
        const BlendRows::Run run = BlendRows::LongRun(in, x, w, kUniformRun);
        if (run.x0 > x) { // the pixels before it as one part
            layer.parts.push_back({x, run.x0, 0, layer.packed.size(), false});
            const size_t at = layer.packed.size();
            layer.packed.resize(at + static_cast<size_t>(run.x0 - x));
            BlendRows::ClampToAlpha(layer.packed.data() + at, in + x, run.x0 - x);
        }
        if (run.x1 > run.x0) layer.parts.push_back({run.x0, run.x1, Premultiplied(in[run.x0]), 0, true});
        x = run.x1;
    }
}

void LayerCache::BlendOver(const Kept& layer, SDL_Surface* target) const {
    const SurfaceBlend::Box b = layer.bounds;
    if (Empty(b) || layer.parts.empty() || alpha_ == 0) return;
    const int x0 = std::max({b.x0, clip_.x0, 0}), x1 = std::min({b.x1, clip_.x1, target->w});
    const int y0 = std::max({b.y0, clip_.y0, 0}), y1 = std::min({b.y1, clip_.y1, target->h});
    if (x1 <= x0 || y1 <= y0) return;
    const uint8_t k = alpha_;
    RowWorkers::Run(y1 - y0, int64_t{x1 - x0} * (y1 - y0), [&](int from, int to) {
        for (int y = y0 + from; y < y0 + to; ++y) {
            uint32_t* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target->pixels) + y * target->pitch);
            BlendRow(layer, static_cast<size_t>(y - b.y0), dst, x0, x1, k);
        }
    });
}

void LayerCache::BlendRow(const Kept& layer, size_t r, uint32_t* dst, int x0, int x1, uint8_t k) {
    const int bx = layer.bounds.x0;
    for (size_t p = layer.rowParts[r]; p < layer.rowParts[r + 1]; ++p) {
        const Kept::Part& part = layer.parts[p];
        const int from = std::max(bx + part.x0, x0), to = std::min(bx + part.x1, x1);
        if (to <= from) continue;
        if (!part.uniform) {
            const uint32_t* src = layer.packed.data() + part.pixels + (from - bx - part.x0);
            BlendRows::BlendPremultiplied(dst + from, src, to - from, k);
            continue;
        }
        // One colour: s·k/255 + d·(255 − a')/255 is a plain fill.
        const uint32_t v = BlendRows::Scale(part.color, k);
        if (v != 0) BlendRows::Fill(dst + from, to - from, 255 - (v >> 24), v);
    }
}

} // namespace engine
