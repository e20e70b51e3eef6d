// The direct blended drawing of the software target against SDL's own software renderer: the
// same pictures, pixel for pixel, for fills and for tinted pictures drawn at their own size; and
// clipping that leaves everything outside alone.
#include <SDL.h>
#include <gtest/gtest.h>

#include <random>

#include "engine/render/SurfaceBlend.h"

namespace {
using engine::SurfaceBlend;

struct Surface {
    SDL_Surface* s;
    Surface(int w, int h, Uint32 format) : s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format)) {}
    ~Surface() { SDL_FreeSurface(s); }
    Uint32& At(int x, int y) const { return static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x]; }
};

// A backdrop of every kind of pixel, translucent ones included.
void Noise(const Surface& s, unsigned seed) {
    std::mt19937 rng(seed);
    for (int y = 0; y < s.s->h; ++y)
        for (int x = 0; x < s.s->w; ++x)
            s.At(x, y) = rng();
}

int Differences(const Surface& a, const Surface& b) {
    int n = 0;
    for (int y = 0; y < a.s->h; ++y)
        for (int x = 0; x < a.s->w; ++x)
            n += a.At(x, y) != b.At(x, y);
    return n;
}

struct Case {
    const char* name;
    SurfaceBlend::Rgba color;
};

const Case kColors[] = {
    {"translucent", {16, 12, 30, 153}},
    {"opaque", {200, 100, 50, 255}},
    {"invisible", {255, 255, 255, 0}},
    {"faint white", {255, 255, 255, 1}},
};

TEST(SurfaceBlend, FillIsSdlsBlendedFill) {
    for (const Case& c : kColors) {
        SCOPED_TRACE(c.name);
        Surface ours(64, 48, SDL_PIXELFORMAT_ARGB8888), sdls(64, 48, SDL_PIXELFORMAT_ARGB8888);
        Noise(ours, 1);
        Noise(sdls, 1);
        SurfaceBlend::Fill(ours.s, {5, 7, 50, 40}, {0, 0, 64, 48}, c.color);
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(sdls.s);
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(r, c.color.r, c.color.g, c.color.b, c.color.a);
        SDL_Rect rect{5, 7, 45, 33};
        SDL_RenderFillRect(r, &rect);
        SDL_RenderFlush(r);
        SDL_DestroyRenderer(r);
        EXPECT_EQ(Differences(ours, sdls), 0);
    }
}

// Random pixels; full alpha inside a frame of translucent ones, as a rounded card has; the same
// with a translucent hole in every other row.
enum class Kind { Noise, Framed, Holed };
const Kind kKinds[] = {Kind::Noise, Kind::Framed, Kind::Holed};
const char* Name(Kind k) { return k == Kind::Noise ? "noise" : k == Kind::Framed ? "framed" : "holed"; }

void Picture(const Surface& p, Kind kind) {
    Noise(p, 2);
    if (kind == Kind::Noise) return;
    for (int y = 0; y < p.s->h; ++y)
        for (int x = 3; x < p.s->w - 2; ++x)
            p.At(x, y) |= 0xff000000u; // RGBA32: alpha is the top byte on little-endian
    if (kind == Kind::Holed)
        for (int y = 0; y < p.s->h; y += 2)
            p.At(p.s->w / 2, y) &= 0x80ffffffu;
}

TEST(SurfaceBlend, TintedPictureIsSdlsModulatedBlit) {
    // An untinted picture at its own size goes to SDL's own blit, which rounds its blend differently.
    const SurfaceBlend::Rgba tints[] = {{255, 255, 255, 128}, {128, 128, 255, 255}, {90, 200, 255, 77}};
    for (const Kind kind : kKinds)
    for (const SurfaceBlend::Rgba& m : tints) {
        SCOPED_TRACE(::testing::Message() << int(m.r) << "," << int(m.g) << "," << int(m.b) << "," << int(m.a)
                                          << " " << Name(kind));
        Surface picture(20, 10, SDL_PIXELFORMAT_RGBA32);
        Picture(picture, kind);
        Surface ours(40, 30, SDL_PIXELFORMAT_ARGB8888), sdls(40, 30, SDL_PIXELFORMAT_ARGB8888);
        Noise(ours, 3);
        Noise(sdls, 3);
        ASSERT_TRUE(SurfaceBlend::Blit(ours.s, {6, 9, 26, 19}, {0, 0, 40, 30}, picture.s, {0, 0, 20, 10}, m));
        SDL_SetSurfaceBlendMode(picture.s, SDL_BLENDMODE_BLEND);
        SDL_SetSurfaceColorMod(picture.s, m.r, m.g, m.b);
        SDL_SetSurfaceAlphaMod(picture.s, m.a);
        SDL_Rect to{6, 9, 20, 10};
        SDL_BlitSurface(picture.s, nullptr, sdls.s, &to);
        EXPECT_EQ(Differences(ours, sdls), 0);
    }
}

// Stretched twice as wide and high, a picture comes out as the same picture doubled beforehand
// and drawn at its own size (which matches SDL above).
TEST(SurfaceBlend, StretchedPictureIsItsPixelsRepeated) {
    for (const Kind kind : kKinds) {
        SCOPED_TRACE(Name(kind));
        Surface picture(20, 10, SDL_PIXELFORMAT_RGBA32), doubled(40, 20, SDL_PIXELFORMAT_RGBA32);
        Picture(picture, kind);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                doubled.At(x, y) = picture.At(x / 2, y / 2);
        Surface stretched(50, 30, SDL_PIXELFORMAT_ARGB8888), reference(50, 30, SDL_PIXELFORMAT_ARGB8888);
        Noise(stretched, 3);
        Noise(reference, 3);
        const SurfaceBlend::Rgba white{255, 255, 255, 255};
        ASSERT_TRUE(SurfaceBlend::Blit(stretched.s, {4, 5, 44, 25}, {0, 0, 50, 30}, picture.s, {0, 0, 20, 10}, white));
        ASSERT_TRUE(SurfaceBlend::Blit(reference.s, {4, 5, 44, 25}, {0, 0, 50, 30}, doubled.s, {0, 0, 40, 20}, white));
        EXPECT_EQ(Differences(stretched, reference), 0);
    }
}

TEST(SurfaceBlend, StretchedAndClippedPictureStaysInsideBoth) {
    Surface picture(4, 4, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(picture.s, nullptr, SDL_MapRGBA(picture.s->format, 255, 0, 0, 255));
    Surface dst(40, 40, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(dst.s, nullptr, 0xff000000u);
    // Stretched over 30 × 30 from (−10, 5), clipped to x 0..15 and y 10..40.
    ASSERT_TRUE(SurfaceBlend::Blit(dst.s, {-10, 5, 20, 35}, {0, 10, 15, 40}, picture.s, {0, 0, 4, 4},
                                   {255, 255, 255, 255}));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inside = x < 15 && y >= 10 && y < 35;
            EXPECT_EQ(dst.At(x, y), inside ? 0xffff0000u : 0xff000000u) << x << "," << y;
        }
    // Pictures in another format, or a source outside the picture, are left to SDL.
    Surface rgb(4, 4, SDL_PIXELFORMAT_RGB888);
    EXPECT_FALSE(SurfaceBlend::Blit(dst.s, {0, 0, 4, 4}, {0, 0, 40, 40}, rgb.s, {0, 0, 4, 4}, {255, 255, 255, 9}));
    EXPECT_FALSE(SurfaceBlend::Blit(dst.s, {0, 0, 4, 4}, {0, 0, 40, 40}, picture.s, {0, 0, 5, 4}, {255, 255, 255, 9}));
}

} // namespace
