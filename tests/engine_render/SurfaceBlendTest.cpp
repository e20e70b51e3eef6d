// The direct blended drawing of the software target against SDL's own software renderer: the
// same pictures, pixel for pixel, for fills and for tinted pictures drawn at their own size; and
// clipping that leaves everything outside alone. The vector row loops against the plain one.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/render/BlendRows.h"
#include "engine/render/BlitPicture.h"
#include "engine/render/SurfaceBlend.h"

namespace {
using engine::BlendRows;
using engine::BlitPicture;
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

TEST(SurfaceBlend, TintedPictureIsSdlsModulatedBlit) {
    // An untinted picture goes to SDL's own blit, which rounds its blend differently. Pictures of
    // odd widths, with transparent margins and holes (passed over), clipped through their middle.
    const SurfaceBlend::Rgba tints[] = {{255, 255, 255, 128}, {128, 128, 255, 255}, {90, 200, 255, 77},
                                        {255, 255, 255, 1}};
    struct Shape {
        const char* name;
        int w, h;
        bool margins;
        SDL_Rect clip;
    };
    const Shape shapes[] = {{"noise", 20, 10, false, {0, 0, 40, 30}},
                            {"odd, margins", 23, 11, true, {0, 0, 40, 30}},
                            {"clipped through", 21, 13, true, {9, 12, 13, 5}},
                            {"one column", 1, 9, false, {0, 0, 40, 30}}};
    for (const Shape& sh : shapes)
        for (const SurfaceBlend::Rgba& m : tints) {
            SCOPED_TRACE(::testing::Message() << sh.name << " " << int(m.r) << "," << int(m.g) << "," << int(m.b)
                                              << "," << int(m.a));
            Surface picture(sh.w, sh.h, SDL_PIXELFORMAT_RGBA32);
            Noise(picture, 2);
            if (sh.margins) // transparent rows, edges and a hole; opaque pixels beside them
                for (int y = 0; y < sh.h; ++y)
                    for (int x = 0; x < sh.w; ++x) {
                        if (y < 2 || x < y % 5 || x >= sh.w - (y % 3) || (x == sh.w / 2 && y % 2)) picture.At(x, y) = 0;
                        if (x == sh.w / 3) picture.At(x, y) |= 0xff000000u;
                    }
            auto blit = BlitPicture::FromSurface(picture.s);
            ASSERT_TRUE(blit);
            Surface ours(40, 30, SDL_PIXELFORMAT_ARGB8888), sdls(40, 30, SDL_PIXELFORMAT_ARGB8888);
            Noise(ours, 3);
            Noise(sdls, 3);
            const SDL_Rect& c = sh.clip;
            ASSERT_TRUE(SurfaceBlend::Blit(ours.s, {6, 9, 6 + sh.w, 9 + sh.h}, {c.x, c.y, c.x + c.w, c.y + c.h}, *blit,
                                           {0, 0, sh.w, sh.h}, m));
            SDL_SetSurfaceBlendMode(picture.s, SDL_BLENDMODE_BLEND);
            SDL_SetSurfaceColorMod(picture.s, m.r, m.g, m.b);
            SDL_SetSurfaceAlphaMod(picture.s, m.a);
            SDL_SetClipRect(sdls.s, &c);
            SDL_Rect to{6, 9, sh.w, sh.h};
            SDL_BlitSurface(picture.s, nullptr, sdls.s, &to);
            EXPECT_EQ(Differences(ours, sdls), 0);
        }
}

TEST(SurfaceBlend, StretchedAndClippedPictureStaysInsideBoth) {
    Surface picture(4, 4, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(picture.s, nullptr, SDL_MapRGBA(picture.s->format, 255, 0, 0, 255));
    Surface dst(40, 40, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(dst.s, nullptr, 0xff000000u);
    // Stretched over 30 × 30 from (−10, 5), clipped to x 0..15 and y 10..40.
    auto blit = BlitPicture::FromSurface(picture.s);
    ASSERT_TRUE(blit);
    ASSERT_TRUE(SurfaceBlend::Blit(dst.s, {-10, 5, 20, 35}, {0, 10, 15, 40}, *blit, {0, 0, 4, 4},
                                   {255, 255, 255, 255}));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inside = x < 15 && y >= 10 && y < 35;
            EXPECT_EQ(dst.At(x, y), inside ? 0xffff0000u : 0xff000000u) << x << "," << y;
        }
    // A target in another format, or a source outside the picture, is left to SDL.
    Surface rgb(4, 4, SDL_PIXELFORMAT_RGB888);
    EXPECT_FALSE(SurfaceBlend::Blit(rgb.s, {0, 0, 4, 4}, {0, 0, 40, 40}, *blit, {0, 0, 4, 4}, {255, 255, 255, 9}));
    EXPECT_FALSE(SurfaceBlend::Blit(dst.s, {0, 0, 4, 4}, {0, 0, 40, 40}, *blit, {0, 0, 5, 4}, {255, 255, 255, 9}));
    EXPECT_FALSE(BlitPicture::FromSurface(nullptr));
}

// Every vector version against the plain loop, over rows of every length around the vector
// widths, at every alignment, for the alphas and tints at the ends of the range and between.
TEST(BlendRows, EveryKernelDrawsAsThePlainOne) {
    const BlendRows::Kernel best = BlendRows::InUse();
    std::mt19937 rng(7);
    std::vector<uint32_t> src(64), back(64), premultiplied(64);
    for (uint32_t& v : src)
        v = rng();
    for (uint32_t& v : back)
        v = rng();
    src[5] &= 0x00ffffffu; // fully transparent pixels among the others
    src[6] |= 0xff000000u; // and opaque ones
    src[11] = 0;
    for (size_t i = 16; i < 44; ++i) // a stretch of opaque ones, as a panel has
        src[i] |= 0xff000000u;
    for (size_t i = 0; i < src.size(); ++i) { // no colour above its alpha
        const uint32_t a = src[i] >> 24;
        premultiplied[i] = src[i] & 0xff000000u;
        for (int shift = 0; shift < 24; shift += 8)
            premultiplied[i] |= std::min((src[i] >> shift) & 0xffu, a) << shift;
    }
    for (int n : {1, 4, 7, 64}) { // the layer's cut keeps no colour above its alpha
        std::vector<uint32_t> clamped(src.size());
        BlendRows::ClampToAlpha(clamped.data(), src.data(), n);
        EXPECT_TRUE(std::equal(clamped.begin(), clamped.begin() + n, premultiplied.begin())) << n;
    }
    const BlendRows::Mod mods[] = {{255, 255, 255, 255}, {255, 255, 255, 0},  {255, 255, 255, 1},
                                   {40, 200, 255, 128}, {0, 0, 0, 255},       {255, 255, 255, 254}};
    const uint32_t fills[][2] = {{255, 0}, {0, 0xffc08040u}, {102, 0x99101820u}, {254, 0x01000000u}, {1, 0xfe000000u}};
    const uint32_t opacities[] = {0, 1, 128, 254, 255};
    enum class Op { Fill, Blend, Premultiplied };
    auto run = [&](BlendRows::Kernel k, Op op, int start, int n, uint32_t a, uint32_t b, BlendRows::Mod m) {
        BlendRows::Use(k);
        std::vector<uint32_t> d = back;
        switch (op) {
        case Op::Fill: BlendRows::Fill(d.data() + start, n, a, b); break;
        case Op::Blend: BlendRows::Blend(d.data() + start, src.data() + start, n, m); break;
        case Op::Premultiplied: BlendRows::BlendPremultiplied(d.data() + start, premultiplied.data() + start, n, a); break;
        }
        return d;
    };
    int compared = 0;
    for (BlendRows::Kernel k : {BlendRows::Kernel::Sse2, BlendRows::Kernel::Avx2}) {
        if (!BlendRows::Runs(k)) continue;
        for (int n : {1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 50})
            for (int start : {0, 1, 3}) {
                SCOPED_TRACE(::testing::Message() << "kernel " << int(k) << " n " << n << " from " << start);
                const auto plain = BlendRows::Kernel::Plain;
                for (const BlendRows::Mod& m : mods)
                    EXPECT_EQ(run(k, Op::Blend, start, n, 0, 0, m), run(plain, Op::Blend, start, n, 0, 0, m))
                        << int(m.b) << "," << int(m.g) << "," << int(m.r) << "," << int(m.a);
                for (const auto& f : fills)
                    EXPECT_EQ(run(k, Op::Fill, start, n, f[0], f[1], {}), run(plain, Op::Fill, start, n, f[0], f[1], {}))
                        << f[0];
                for (uint32_t o : opacities)
                    EXPECT_EQ(run(k, Op::Premultiplied, start, n, o, 0, {}),
                              run(plain, Op::Premultiplied, start, n, o, 0, {}))
                        << o;
                ++compared;
            }
    }
    BlendRows::Use(best);
#if defined(__SSE2__)
    EXPECT_GT(compared, 0);
#endif
}

} // namespace

namespace {
TEST(BlendRows, RunLengthStopsAtTheFirstOtherPixel) {
    for (int n : {1, 2, 5, 8, 13}) {
        for (int other = 1; other <= n; ++other) { // other == n: the whole row is one run
            std::vector<uint32_t> row(static_cast<size_t>(n), 0x80ff0000u);
            if (other < n) row[static_cast<size_t>(other)] = 0x80ff0001u;
            if (other + 1 < n) row[static_cast<size_t>(other) + 1] = 0x80ff0000u; // the same again after it
            EXPECT_EQ(BlendRows::RunLength(row.data(), n), other) << "n " << n;
        }
    }
}
} // namespace

namespace {
// The first maximal run of at least `length` from `from`, found the plain way: run after run.
engine::BlendRows::Run FirstLongRun(const std::vector<uint32_t>& row, int from, int length) {
    const int n = static_cast<int>(row.size());
    for (int x = from; x < n;) {
        const int end = x + BlendRows::RunLength(row.data() + x, n - x);
        if (end - x >= length) return {x, end};
        x = end;
    }
    return {n, n};
}

TEST(BlendRows, LongRunIsTheFirstRunLongEnough) {
    // One letter a colour.
    auto row = [](const std::string& s) { return std::vector<uint32_t>(s.begin(), s.end()); };
    struct Case {
        const char* row;
        int from, length, x0, x1;
    };
    const Case cases[] = {
        {"abcdefgh", 0, 4, 8, 8},       {"aaaa", 0, 4, 0, 4},           {"aaa", 0, 4, 3, 3},
        {"abbbbc", 0, 4, 1, 5},         {"abbbcccc", 0, 4, 4, 8},       {"abcddddd", 0, 4, 3, 8},
        {"aaabbbcccddd", 0, 4, 12, 12}, {"abbbbbbbbbbbbbbbc", 0, 4, 1, 16},
        {"aaaaaabbbb", 2, 4, 2, 6},     {"aaaaaabbbb", 3, 4, 6, 10}, // from is where a colour starts
        {"ab", 0, 1, 0, 1},             {"", 0, 4, 0, 0},
    };
    for (const Case& c : cases) {
        const auto r = row(c.row);
        const BlendRows::Run got = BlendRows::LongRun(r.data(), c.from, static_cast<int>(r.size()), c.length);
        EXPECT_EQ(got.x0, c.x0) << c.row << " from " << c.from;
        EXPECT_EQ(got.x1, c.x1) << c.row << " from " << c.from;
    }
    // Rows of short and long runs of few colours, against the plain search from every start.
    std::mt19937 rng(3);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<uint32_t> r;
        const int n = 1 + static_cast<int>(rng() % 300);
        while (static_cast<int>(r.size()) < n)
            r.insert(r.end(), rng() % 2 ? 1 + rng() % 5 : 20 + rng() % 60, rng() % 3);
        r.resize(static_cast<size_t>(n));
        for (int length : {1, 7, 32, 64})
            for (int from = 0; from < n; from = FirstLongRun(r, from, 1).x1) {
                const BlendRows::Run want = FirstLongRun(r, from, length);
                const BlendRows::Run got = BlendRows::LongRun(r.data(), from, n, length);
                ASSERT_TRUE(got.x0 == want.x0 && got.x1 == want.x1)
                    << "trial " << trial << " length " << length << " from " << from << ": " << got.x0 << ".."
                    << got.x1 << " want " << want.x0 << ".." << want.x1;
            }
    }
}
} // namespace
