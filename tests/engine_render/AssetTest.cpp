/*
 * Checks how textures, sprites, materials and meshes are built from good and bad input, and what
 * they report. The pictures are small enough to work out by hand: a PNG is written pixel by pixel
 * and read back, and solid textures serve where only the size or identity matters. GPU copies are
 * tested on SDL software renderers that draw into plain surfaces. Tests of bad input hold a
 * LogCapture, because the logged error counts as much as the null or false result. Material
 * parsing runs from a table, one row per document.
 */
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "RenderTestSupport.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

using namespace engine;
using namespace rt;

namespace {

// A 3 × 2 PNG with distinct pixels, written through SDL_image.
std::filesystem::path WritePng(const std::filesystem::path& dir) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 32, SDL_PIXELFORMAT_RGBA32);
    // Rows are found through the pitch, since SDL may pad them beyond the 3 * 4 = 12 bytes of
    // pixels: pixel (2, 1) starts at pitch + 8. SDL_MapRGBA packs the channels in the surface's
    // own order, so copying the four bytes as they are is correct.
    auto put = [&](int x, int y, Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
        Uint32 px = SDL_MapRGBA(s->format, r, g, b, a);
        std::memcpy(static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4, &px, 4);
    };
    put(0, 0, 255, 0, 0, 255);
    put(1, 0, 0, 255, 0, 255);
    put(2, 0, 0, 0, 255, 255);
    // A half-transparent pixel with small colour values shows whether loading changes them:
    // multiplied by its alpha, the red of 10 would come back as about 5.
    put(0, 1, 10, 20, 30, 128);
    put(1, 1, 255, 255, 255, 0);
    put(2, 1, 1, 2, 3, 255);
    auto path = dir / "small.png";
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns a path.
    EXPECT_EQ(IMG_SavePNG(s, path.c_str()), 0);
    SDL_FreeSurface(s);
    return path;
}

void ExpectPixels(const Texture& t) {
    EXPECT_EQ(t.width(), 3);
    EXPECT_EQ(t.height(), 2);
    EXPECT_EQ(ToRgba(t.GetPixel(0, 0)).r, 255);
    EXPECT_EQ(ToRgba(t.GetPixel(1, 0)).g, 255);
    EXPECT_EQ(ToRgba(t.GetPixel(2, 0)).b, 255);
    // Row 1 is the lower row, as it was written, so a picture loaded upside down fails here.
    Rgba p = ToRgba(t.GetPixel(0, 1));
    EXPECT_EQ(p.r, 10);
    EXPECT_EQ(p.g, 20);
    EXPECT_EQ(p.b, 30);
    EXPECT_EQ(p.a, 128);
    EXPECT_EQ(ToRgba(t.GetPixel(5, 5)).a, 0) << "outside the picture";
}

} // namespace

TEST(Texture, LoadsPngFromFileAndFromMemory) {
    auto dir = TempDir();
    auto path = WritePng(dir);
    auto fromFile = Texture::LoadFromFile(path.string());
    ASSERT_TRUE(fromFile);
    ExpectPixels(*fromFile);

    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto fromMemory = Texture::LoadFromMemory(bytes.data(), bytes.size(), "image/small");
    ASSERT_TRUE(fromMemory);
    ExpectPixels(*fromMemory);
    EXPECT_EQ(fromMemory->key(), "image/small");
}

TEST(Texture, BadInputGivesNullAndAnError) {
    LogCapture log;
    EXPECT_FALSE(Texture::LoadFromFile((TempDir() / "missing.png").string()));
    EXPECT_TRUE(log.Has("missing.png"));
    const char junk[] = "this is not a picture at all";
    EXPECT_FALSE(Texture::LoadFromMemory(junk, sizeof junk, "image/junk"));
    EXPECT_TRUE(log.Has("image/junk"));
    EXPECT_FALSE(Texture::LoadFromMemory(nullptr, 0, "image/empty"));
    EXPECT_FALSE(Texture::FromSurface(nullptr, "glyph"));
    // One error for each refusal above: the missing file, the junk bytes, the empty buffer and the
    // null surface.
    EXPECT_EQ(log.errors.size(), 4u);
}

TEST(Texture, GpuCopiesArePerRendererAndOutliveNeither) {
    auto tex = Texture::CreateSolid(8, 8, Color::White());
    SDL_Surface* target1 = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* target2 = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl1 = SDL_CreateSoftwareRenderer(target1);
    SDL_Renderer* sdl2 = SDL_CreateSoftwareRenderer(target2);
    {
        // The wrappers live in an inner block so that they end before the SDL renderers they were
        // given are destroyed.
        Renderer r1(sdl1), r2(sdl2);
        SDL_Texture* a = tex->GpuTexture(r1);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(tex->GpuTexture(r1), a) << "made once per renderer";
        SDL_Texture* b = tex->GpuTexture(r2);
        EXPECT_NE(b, nullptr);
        EXPECT_NE(a, b);
        Renderer none(nullptr);
        EXPECT_EQ(tex->GpuTexture(none), nullptr);
    }
    // The renderers are gone (SDL frees their textures); the texture must not free them again.
    SDL_DestroyRenderer(sdl1);
    SDL_DestroyRenderer(sdl2);
    // Dropped only after both SDL renderers, so the texture's cleanup runs when its GPU copies no
    // longer exist.
    tex.reset();
    // The surfaces go last because the software renderers draw into them.
    SDL_FreeSurface(target1);
    SDL_FreeSurface(target2);
}

TEST(Sprite, BoundsPivotAndUvs) {
    auto tex = Texture::CreateSolid(400, 200, Color::White());
    struct Case {
        PixelRect rect;
        Vec2 pivot;
        float ppu;
        Vec2 center, size;
    };
    // The size is the rectangle divided by pixels per unit, and the centre is (0.5 - pivot) *
    // size, since the pivot is the local origin. In the last case 100 x 200 pixels at 50 per unit
    // give 2 x 4, and the pivot (1, 1) puts the centre at (-0.5 * 2, -0.5 * 4) = (-1, -2).
    for (const Case& c : {Case{{0, 0, 400, 200}, {0.5f, 0.5f}, 100, {0, 0}, {4, 2}},
                          Case{{0, 0, 400, 200}, {0, 0}, 100, {2, 1}, {4, 2}},
                          Case{{100, 0, 100, 200}, {1, 1}, 50, {-1, -2}, {2, 4}}}) {
        auto s = Sprite::Create(tex, c.rect, c.pivot, c.ppu);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->bounds().center, c.center);
        EXPECT_EQ(s->bounds().size, c.size);
    }
    // Texture coordinates: origin top-left of the texture, y down; local y up.
    auto s = Sprite::Create(tex, {100, 0, 200, 200}, {0.5f, 0.5f}, 100);
    EXPECT_EQ(s->UvAt({0, 0}), Vec2(0.5f, 0.5f));
    // The sprite is 200 pixels or 2 units wide, so local x = -1 is its left edge, at pixel 100 of
    // 400: u = 0.25. Local y = 1 is the top edge, so v = 0.
    EXPECT_EQ(s->UvAt({-1, 1}), Vec2(0.25f, 0.0f));
    EXPECT_EQ(s->UvAt({1, -1}), Vec2(0.75f, 1.0f));
}

TEST(Sprite, BadArgumentsAreRepairedOrRefused) {
    LogCapture log;
    EXPECT_FALSE(Sprite::Create(nullptr, {0, 0, 1, 1}));
    auto tex = Texture::CreateSolid(100, 100, Color::White());
    // The rectangle would end at 150 in a texture of 100, so its origin stays and each side is cut
    // to 100 - 50 = 50.
    auto clipped = Sprite::Create(tex, {50, 50, 100, 100});
    ASSERT_TRUE(clipped);
    EXPECT_EQ(clipped->rect(), (PixelRect{50, 50, 50, 50}));
    EXPECT_TRUE(log.Has("reaches outside"));
    // Zero pixels per unit can't be divided by, so the sprite is still made, with 100 in its
    // place.
    auto ppu = Sprite::Create(tex, {0, 0, 100, 100}, {0.5f, 0.5f}, 0);
    EXPECT_FLOAT_EQ(ppu->pixelsPerUnit(), 100.0f);
    EXPECT_TRUE(log.Has("not positive"));
    auto whole = Sprite::FromTexture(tex);
    EXPECT_EQ(whole->rect(), (PixelRect{0, 0, 100, 100}));
    EXPECT_EQ(whole->pivot(), Vec2(0.5f, 0.5f));
}

namespace {
// One row of the table. The colour, blend and textured fields are compared only when parsing gives
// a material, so in rows with ok false they don't matter. An error may also go with ok true.
struct MaterialCase {
    const char* what;
    const char* json;
    bool ok;
    Color color;
    BlendMode blend;
    bool textured;
    const char* error; // part of the logged error, or ""
};
// gtest finds this by argument-dependent lookup, so it must stay in the namespace of MaterialCase;
// a failure then prints the row's name instead of raw bytes.
void PrintTo(const MaterialCase& c, std::ostream* os) { *os << c.what; }
class MaterialJson : public testing::TestWithParam<MaterialCase> {};
} // namespace

TEST_P(MaterialJson, Reads) {
    const MaterialCase& c = GetParam();
    LogCapture log;
    auto tex = Texture::CreateSolid(2, 2, Color::White(), "tex/line");
    // Stands in for the asset lookup: it knows a single key and returns null for the rest, which
    // is how the missing texture row gets its error.
    auto m = Material::Parse(c.json, "mat/test", [&](const std::string& key) {
        return key == "tex/line" ? tex : nullptr;
    });
    EXPECT_EQ(static_cast<bool>(m), c.ok) << c.what;
    if (m) {
        EXPECT_EQ(m->color, c.color) << c.what;
        EXPECT_EQ(m->blend, c.blend) << c.what;
        EXPECT_EQ(m->texture != nullptr, c.textured) << c.what;
    }
    // An empty expected text demands that no error was logged, so a row that parses but complains
    // fails too.
    if (*c.error) EXPECT_TRUE(log.Has(c.error)) << c.what;
    else EXPECT_TRUE(log.errors.empty()) << c.what << ": " << (log.errors.empty() ? "" : log.errors[0]);
}

// A texture that can't be found costs only the texture, while a wrong type, colour or blend
// refuses the whole material. Three colour numbers are enough, as [0,1,0] gets alpha 1, but two
// are not.
INSTANTIATE_TEST_SUITE_P(
    Table, MaterialJson,
    testing::Values(
        MaterialCase{"full", R"({"$type":"Material","color":[1,0.5,0.25,0.5],"texture":"tex/line","blend":"additive"})",
                     true, {1, 0.5f, 0.25f, 0.5f}, BlendMode::Additive, true, ""},
        MaterialCase{"empty object: defaults", "{}", true, Color::White(), BlendMode::Alpha, false, ""},
        MaterialCase{"colour without alpha", R"({"$type":"Material","color":[0,1,0]})", true, {0, 1, 0, 1},
                     BlendMode::Alpha, false, ""},
        MaterialCase{"missing texture: kept without it", R"({"$type":"Material","texture":"tex/none"})", true,
                     Color::White(), BlendMode::Alpha, false, "tex/none"},
        MaterialCase{"another type", R"({"$type":"PhysicsMaterial2D","friction":0.4})", false, {}, BlendMode::Alpha,
                     false, "not \"Material\""},
        MaterialCase{"colour of text", R"({"$type":"Material","color":"red"})", false, {}, BlendMode::Alpha, false,
                     "color"},
        MaterialCase{"colour too short", R"({"$type":"Material","color":[1,1]})", false, {}, BlendMode::Alpha, false,
                     "color"},
        MaterialCase{"unknown blend", R"({"$type":"Material","blend":"multiply"})", false, {}, BlendMode::Alpha,
                     false, "multiply"},
        MaterialCase{"not JSON", "{color:", false, {}, BlendMode::Alpha, false, "not valid JSON"},
        MaterialCase{"an array", "[1,2]", false, {}, BlendMode::Alpha, false, "not a JSON object"}),
    CaseName<MaterialCase>);

TEST(Material, WritesWhatItReadsAndClonesApart) {
    auto tex = Texture::CreateSolid(2, 2, Color::White(), "tex/a");
    auto m = Material::Create({0.5f, 0.25f, 1, 1}, tex, BlendMode::Opaque);
    // The JSON carries the texture by key, so reading needs this lookup; it hands back the same
    // object, which lets the check below compare identity.
    auto back = Material::FromJson(m->ToJson(), "round trip", [&](const std::string& k) { return k == "tex/a" ? tex : nullptr; });
    ASSERT_TRUE(back);
    EXPECT_EQ(back->color, m->color);
    EXPECT_EQ(back->blend, BlendMode::Opaque);
    EXPECT_EQ(back->texture, tex);
    auto copy = m->Clone();
    // Changing the copy must leave the original's colour as it was.
    copy->color = Color::Black();
    EXPECT_EQ(m->color, (Color{0.5f, 0.25f, 1, 1}));
}

TEST(Mesh, ValidatesIndicesAndMeasuresBounds) {
    LogCapture log;
    Mesh m;
    // The extremes of x and y come from different vertices, so the minimum corner (-1, -4) and the
    // maximum (3, 2) match no single vertex.
    m.vertices = {{-1, 2, 0}, {3, -4, 0}, {0, 0, 0}};
    m.triangles = {0, 1, 2};
    EXPECT_TRUE(m.Validate());
    EXPECT_EQ(m.boundsMin(), Vec2(-1, -4));
    EXPECT_EQ(m.boundsMax(), Vec2(3, 2));
    // With three vertices the valid indices are 0 to 2, so 3 is the first one out of range.
    m.triangles = {0, 1, 3};
    EXPECT_FALSE(m.Validate());
    EXPECT_FALSE(m.Validate());
    EXPECT_EQ(log.errors.size(), 1u) << "logged once per mesh";
    m.triangles = {0, 1};
    // A fresh mesh is needed because the first has already logged its one error. Two indices don't
    // make a triangle, although both are in range.
    Mesh other;
    other.vertices = m.vertices;
    other.triangles = {0, 1};
    EXPECT_FALSE(other.Validate());
    EXPECT_TRUE(log.Has("not whole triangles"));
}
