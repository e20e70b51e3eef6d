#include "engine/render/LayerCache.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/render/BlendRows.h"
#include "engine/render/Renderer.h"

namespace engine {
namespace {
// No colour above its alpha, whatever rounding drew it, so that no blend overflows.
uint32_t Premultiplied(uint32_t v) {
    const uint32_t a = v >> 24;
    uint32_t out = v & 0xff000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= std::min((v >> shift) & 0xffu, a) << shift;
    return out;
}

bool SameVertex(const Vertex& a, const Vertex& b) {
    return a.position == b.position && a.color == b.color && a.uv == b.uv;
}

// Runs of one colour at least this long are blended as fills.
constexpr int kUniformRun = 64;
// Rows composed at a time: a band of the widest layer stays well inside a core's cache.
constexpr int kBandRows = 32;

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
    bool valid = false, used = false;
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

void LayerCache::End(SDL_Surface* target) {
    recording_ = false;
    Kept& layer = Find(key_);
    layer.used = true;
    if (!layer.valid || !(layer.draws == draws_) || !(layer.bounds.x0 == bounds_.x0 && layer.bounds.y0 == bounds_.y0 &&
                                                        layer.bounds.x1 == bounds_.x1 && layer.bounds.y1 == bounds_.y1)) {
        layer.draws.swap(draws_);
        layer.bounds = bounds_;
        layer.valid = Compose(layer);
        ++composed_;
    }
    draws_.clear();
    if (layer.valid && target) BlendOver(layer, target);
}

void LayerCache::EndFrame() {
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
    // Band by band, so that clearing, drawing and cutting a band find it in the cache.
    for (int y0 = b.y0; y0 < b.y1; y0 += kBandRows) {
        const int y1 = std::min(y0 + kBandRows, b.y1);
        for (int y = y0; y < y1; ++y)
            std::memset(row(y) + b.x0, 0, static_cast<size_t>(w) * 4);
        renderer_->BeginOverlayFrame();
        renderer_->PushClip({static_cast<float>(b.x0), static_cast<float>(y0), static_cast<float>(w),
                             static_cast<float>(y1 - y0)});
        for (const Draw& d : layer.draws) {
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
        for (int y = y0; y < y1; ++y)
            Cut(layer, row(y) + b.x0, w);
    }
    layer.rowParts.push_back(layer.parts.size());
    return true;
}

void LayerCache::Cut(Kept& layer, const uint32_t* in, int w) {
    layer.rowParts.push_back(layer.parts.size());
    for (int x = 0; x < w;) {
        const int end = x + BlendRows::RunLength(in + x, w - x);
        if (end - x >= kUniformRun) {
            layer.parts.push_back({x, end, Premultiplied(in[x]), 0, true});
        } else {
            if (layer.rowParts.back() < layer.parts.size() && !layer.parts.back().uniform)
                layer.parts.back().x1 = end;
            else
                layer.parts.push_back({x, end, 0, layer.packed.size(), false});
            for (int i = x; i < end; ++i)
                layer.packed.push_back(Premultiplied(in[i]));
        }
        x = end;
    }
}

void LayerCache::BlendOver(const Kept& layer, SDL_Surface* target) const {
    const SurfaceBlend::Box b = layer.bounds;
    if (Empty(b) || layer.parts.empty() || alpha_ == 0) return;
    const int x0 = std::max({b.x0, clip_.x0, 0}), x1 = std::min({b.x1, clip_.x1, target->w});
    const int y0 = std::max({b.y0, clip_.y0, 0}), y1 = std::min({b.y1, clip_.y1, target->h});
    for (int y = y0; y < y1; ++y) {
        const size_t r = static_cast<size_t>(y - b.y0);
        uint32_t* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target->pixels) + y * target->pitch);
        for (size_t p = layer.rowParts[r]; p < layer.rowParts[r + 1]; ++p) {
            const Kept::Part& part = layer.parts[p];
            const int from = std::max(b.x0 + part.x0, x0), to = std::min(b.x0 + part.x1, x1);
            if (to <= from) continue;
            if (!part.uniform) {
                const uint32_t* src = layer.packed.data() + part.pixels + (from - b.x0 - part.x0);
                BlendRows::BlendPremultiplied(dst + from, src, to - from, alpha_);
                continue;
            }
            // One colour: s·k/255 + d·(255 − a')/255 is a plain fill.
            const uint32_t v = BlendRows::Scale(part.color, alpha_);
            if (v != 0) BlendRows::Fill(dst + from, to - from, 255 - (v >> 24), v);
        }
    }
}

} // namespace engine
