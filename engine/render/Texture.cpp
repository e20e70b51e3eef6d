/*
 * Holds a picture as an RGBA32 surface in main memory and derives other forms from it on demand.
 * The factories decode or fill that surface; GpuTexture, blitPicture and opaque then compute their
 * result at first use and cache it. ReleaseGpu drops all these caches together and gives the
 * pixels a new id, after which each is rebuilt from the surface when next asked for.
 */
#include "engine/render/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/BlitPicture.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {

// Shared by all textures and only counted up, so an id given out earlier does not come back for
// other pixels.
uint64_t g_nextPixelsId = 1;

// Every picture is kept in one byte order so that pixel reads and GPU uploads need no guessing.
SDL_Surface* ToRgba(SDL_Surface* s) { return SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0); }

} // namespace

Texture::Texture() : pixelsId_(g_nextPixelsId++) { setKey("texture#" + std::to_string(instanceId())); }

Texture::~Texture() {
    // Runs first, while the list of GPU copies still exists; the surface is owned here and freed
    // once.
    ReleaseGpu();
    if (surface_) SDL_FreeSurface(surface_);
}

std::shared_ptr<Texture> Texture::FromSurface(SDL_Surface* surface, const std::string& key) {
    if (!surface) {
        Log::Error("texture '" + key + "': no surface");
        return nullptr;
    }
    // The conversion makes a new surface, which the texture owns, so the caller still has to free
    // the one it passed in.
    SDL_Surface* rgba = ToRgba(surface);
    if (!rgba) {
        Log::Error("texture '" + key + "': cannot convert the surface: " + SDL_GetError());
        return nullptr;
    }
    auto t = std::make_shared<Texture>();
    if (!key.empty()) {
        t->setKey(key);
        t->setName(key);
    }
    t->surface_ = rgba;
    return t;
}

std::shared_ptr<Texture> Texture::LoadFromFile(const std::string& path) {
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) {
        Log::Error("cannot load picture '" + path + "': " + IMG_GetError());
        return nullptr;
    }
    auto t = FromSurface(s, path);
    // Freed whether or not FromSurface succeeded, since the texture holds its own converted copy.
    SDL_FreeSurface(s);
    return t;
}

std::shared_ptr<Texture> Texture::LoadFromMemory(const void* data, size_t size, const std::string& key) {
    // The upper bound keeps the cast to int below from overflowing.
    if (!data || size == 0 || size > static_cast<size_t>(INT32_MAX)) {
        Log::Error("cannot load picture '" + key + "': no data");
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!rw) {
        Log::Error("cannot load picture '" + key + "': " + SDL_GetError());
        return nullptr;
    }
    // The 1 makes SDL_image close the stream, on failure as well, so no path here closes it. The
    // picture is fully decoded on return, so the caller's bytes need not outlive the call.
    SDL_Surface* s = IMG_Load_RW(rw, 1);
    if (!s) {
        Log::Error("cannot load picture '" + key + "': " + IMG_GetError());
        return nullptr;
    }
    auto t = FromSurface(s, key);
    SDL_FreeSurface(s);
    return t;
}

std::shared_ptr<Texture> Texture::CreateSolid(int w, int h, const Color& color, const std::string& key) {
    // A zero or negative size becomes 1, so the texture has at least one pixel.
    w = std::max(w, 1);
    h = std::max(h, 1);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        Log::Error("cannot make a " + std::to_string(w) + "x" + std::to_string(h) + " picture: " + SDL_GetError());
        return nullptr;
    }
    // Adding 0.5 rounds to nearest instead of cutting off: 0.5 gives 127.5 + 0.5 = 128. The clamp
    // comes first because converting an out-of-range float to a byte is undefined.
    auto byte = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, byte(color.r), byte(color.g), byte(color.b), byte(color.a)));
    auto t = std::make_shared<Texture>();
    if (!key.empty()) {
        t->setKey(key);
        t->setName(key);
    }
    t->surface_ = s;
    return t;
}

int Texture::width() const { return surface_ ? surface_->w : 0; }
int Texture::height() const { return surface_ ? surface_->h : 0; }

Color Texture::GetPixel(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return Color::Clear();
    // Rows are stepped by pitch, which may exceed width × 4 because of padding.
    const Uint8* row = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
    Uint32 px;
    SDL_memcpy(&px, row + x * 4, 4);
    Uint8 r, g, b, a;
    SDL_GetRGBA(px, surface_->format, &r, &g, &b, &a);
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

bool Texture::opaque() const {
    if (opacity_ == Opacity::Unknown) {
        // A texture without pixels counts as not opaque. The scan stops at the first alpha below
        // 255, and its result is kept until ReleaseGpu.
        bool all = surface_ && surface_->w > 0 && surface_->h > 0;
        for (int y = 0; all && y < surface_->h; ++y) {
            // RGBA32 keeps alpha in the fourth byte of each pixel.
            const Uint8* row = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
            for (int x = 0; all && x < surface_->w; ++x)
                all = row[x * 4 + 3] == 255;
        }
        opacity_ = all ? Opacity::Opaque : Opacity::Translucent;
    }
    return opacity_ == Opacity::Opaque;
}

SDL_Texture* Texture::GpuTexture(Renderer& renderer) const {
    SDL_Renderer* sdl = renderer.sdlRenderer();
    if (!sdl || !surface_) return nullptr;
    const uint64_t id = renderer.id();
    for (auto& copy : gpu_)
        if (copy.rendererId == id) return copy.texture;
    // Checked after the search, so copies already made are still served. The flag is shared by all
    // renderers and stops a failed upload from being retried and logged at every draw, until
    // ReleaseGpu clears it.
    if (uploadFailed_) return nullptr;
    SDL_Texture* tex = SDL_CreateTextureFromSurface(sdl, surface_);
    if (!tex) {
        uploadFailed_ = true;
        Log::Error("cannot upload texture '" + key() + "': " + SDL_GetError());
        return nullptr;
    }
    // Drop copies whose renderer is gone: SDL freed those with it.
    gpu_.erase(std::remove_if(gpu_.begin(), gpu_.end(), [](const GpuCopy& c) { return !Renderer::IsAlive(c.rendererId); }),
               gpu_.end());
    gpu_.push_back({id, tex});
    return tex;
}

const BlitPicture* Texture::blitPicture() const {
    if (!blit_ && !blitFailed_ && surface_) {
        blit_ = BlitPicture::FromSurface(surface_);
        // A failure is remembered so that it is not tried again on each call. The returned picture
        // stays owned by this texture and is gone after ReleaseGpu.
        blitFailed_ = !blit_;
    }
    return blit_.get();
}

void Texture::ReleaseGpu() const {
    pixelsId_ = g_nextPixelsId++;
    blit_.reset();
    blitFailed_ = false;
    for (auto& copy : gpu_)
        if (Renderer::IsAlive(copy.rendererId)) SDL_DestroyTexture(copy.texture);
    gpu_.clear();
    uploadFailed_ = false;
    opacity_ = Opacity::Unknown;
}

} // namespace engine
