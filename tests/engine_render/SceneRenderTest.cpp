/*
 * Renders small scenes without a window and checks single pixels of the finished 1080 × 1920
 * picture. Each test builds a RenderApp first, fills the world or adds DrawLayers, runs a frame,
 * then reads the picture back, straight from r.Frame() or from a PNG that was saved. World points
 * become pixels through PxX and PxY, 100 pixels to a unit with y turned over, while layers draw
 * directly in pixels from the top-left corner. Counters of the render system and of the layers
 * show what was skipped, and LogCapture shows that misuse was reported.
 */
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/SpriteRenderer.h"

using namespace engine;
using namespace rt;

namespace {

// Lets a unique_ptr own surfaces from IMG_Load and RenderApp::Frame, which the caller must free,
// so a failed ASSERT that leaves the test early leaks nothing.
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Compares with EXPECT rather than ASSERT, so one run reports every probe that is off. Diff looks
// at r, g and b only; a wrong alpha passes unnoticed.
void ExpectProbes(SDL_Surface* shot, const std::vector<Probe>& probes, int tolerance) {
    for (const Probe& p : probes) {
        Rgba got = PixelAt(shot, PxX(p.world.x), PxY(p.world.y));
        EXPECT_LE(Diff(got, p.expected), tolerance)
            << p.what << " at world (" << p.world.x << ", " << p.world.y << "): got " << got << ", expected " << p.expected;
    }
}

} // namespace

TEST(SceneRender, HeadlessScreenshotShowsTheScene) {
    RenderApp r;
    auto probes = BuildTestScene();
    r.app->Frame();
    EXPECT_EQ(r.render->framesDrawn(), 1);
    // Tied to what BuildTestScene puts into the world; a change to that scene has to be matched
    // here.
    EXPECT_EQ(r.render->worldDrawCount(), 9);
    auto path = TempDir() / "scene.png";
    ASSERT_TRUE(r.render->SaveScreenshot(path.string()));
    // The picture goes through the PNG file and back, so writing, channel order and size are
    // checked along with the drawing.
    Surface shot(IMG_Load(path.c_str()));
    ASSERT_TRUE(shot) << IMG_GetError();
    EXPECT_EQ(shot->w, 1080);
    EXPECT_EQ(shot->h, 1920);
    // Rotated, translucent and blended pixels may round differently, hence 3 steps per channel;
    // tests with plain opaque colours ask for 0.
    ExpectProbes(shot.get(), probes, 3);
}

TEST(SceneRender, RequestedScreenshotIsTakenAfterTheNextFrame) {
    RenderApp r;
    AddCamera({0, 0, 0, 1});
    auto sprite = AddSprite("s", Texture::CreateSolid(100, 100, Color::White()), {0, 0, 0}, {1, 0, 0, 1});
    auto path = TempDir() / "requested.png";
    // Only asks for the shot; the file is written in the course of the next app Frame, so it must
    // not be loaded before that.
    r.render->RequestScreenshot(path.string());
    sprite->transform().setLocalPosition({2, 0, 0}); // moved before the frame: the shot shows it moved
    r.app->Frame();
    Surface shot(IMG_Load(path.c_str()));
    ASSERT_TRUE(shot);
    EXPECT_EQ(Diff(PixelAt(shot.get(), PxX(2), PxY(0)), {255, 0, 0, 255}), 0);
    // The square is 100 pixels wide, so at world x 2 it spans pixels 690 to 790 and leaves the
    // centre column, 540, to the black background.
    EXPECT_EQ(Diff(PixelAt(shot.get(), PxX(0), PxY(0)), {0, 0, 0, 255}), 0);
}

// Two overlapping squares, red A and blue B (B created second): which one is on top.
struct SortCase {
    // Doubles as the test's name through CaseName, which turns each character other than a letter
    // or digit into '_'. Two cases must therefore differ in more than punctuation.
    const char* what;
    int orderA;
    float zA;
    int orderB;
    float zB;
    bool redOnTop;
};
// Found by GoogleTest through the argument's type; without it a failing case would be printed as
// raw bytes.
void PrintTo(const SortCase& c, std::ostream* os) { *os << c.what; }

class Sorting : public testing::TestWithParam<SortCase> {};

TEST_P(Sorting, DecidesWhichSpriteCovers) {
    const SortCase& c = GetParam();
    RenderApp r;
    AddCamera({0, 0, 0, 1});
    auto white = Texture::CreateSolid(100, 100, Color::White());
    // Both squares have the same size, texture and x and y, so the centre pixel shows only the one
    // drawn last, and its tint says which that was.
    AddSprite("A", white, {0, 0, c.zA}, {1, 0, 0, 1}, {0, 0, 0}, {1, 1, 1}, c.orderA);
    AddSprite("B", white, {0, 0, c.zB}, {0, 0, 1, 1}, {0, 0, 0}, {1, 1, 1}, c.orderB);
    Surface shot(r.Frame());
    ASSERT_TRUE(shot);
    Rgba expected = c.redOnTop ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
    EXPECT_EQ(Diff(PixelAt(shot.get(), PxX(0), PxY(0)), expected), 0) << c.what;
}

// B is created later and wins every tie, so the cases with red on top prove that order or depth
// decided. In "order beats depth" A has order 1 at z 5 and still covers B with order 0 at z −5; in
// the last case a z just 0.001 larger puts the later B beneath.
INSTANTIATE_TEST_SUITE_P(OrderThenDepthThenCreation, Sorting,
                         testing::Values(SortCase{"same order and depth: the later one", 0, 0, 0, 0, false},
                                         SortCase{"higher sorting order wins", 1, 0, 0, 0, true},
                                         SortCase{"smaller z is nearer", 0, -1, 0, 0, true},
                                         SortCase{"larger z is farther", 0, 2, 0, 0, false},
                                         SortCase{"order beats depth", 1, 5, 0, -5, true},
                                         SortCase{"negative order lies beneath", 0, 0, -1, -9, true},
                                         SortCase{"tiny depth difference counts", 0, 0, 0, 0.001f, true}),
                         CaseName<SortCase>);

TEST(SceneRender, DepthIsTheWorldZOfMirroredParents) {
    // The aim's layout: under a parent turned 180° about y, a child at local z +0.1 lies at world
    // z −0.1, in front of a ball at z 0; one at local −0.1 lies behind it.
    RenderApp r;
    AddCamera({0, 0, 0, 1});
    auto white = Texture::CreateSolid(100, 100, Color::White());
    auto aim = GameObject::Create("aim");
    // A half turn about y negates x and z: local (−0.5, 0, 0.1) becomes world (0.5, 0, −0.1), and
    // local (0.5, 0, −0.1) becomes (−0.5, 0, 0.1). Both sprites are then seen from behind and must
    // still be drawn.
    aim->transform().setLocalEulerAngles({0, 180, 0});
    AddSprite("front", white, {-0.5f, 0, 0.1f}, {1, 0, 0, 1}, {0, 0, 0}, {1, 1, 1}, 0, &aim->transform());
    AddSprite("back", white, {0.5f, 0, -0.1f}, {0, 1, 0, 1}, {0, 0, 0}, {1, 1, 1}, 0, &aim->transform());
    // Balls created last, so creation order alone would put them on top of both.
    AddSprite("ball over front", white, {0.5f, 0, 0}, {0, 0, 1, 1}, {0, 0, 0}, {0.5f, 0.5f, 1});
    // At half scale the ball spans world x −0.75 to −0.25, inside the −1 to 0 of "back", so the
    // larger square stays visible around it.
    AddSprite("ball over back", white, {-0.5f, 0, 0}, {0, 0, 1, 1}, {0, 0, 0}, {0.5f, 0.5f, 1});
    Surface shot(r.Frame());
    ASSERT_TRUE(shot);
    // Mirroring moved "front" (local x −0.5) to world x +0.5, where it covers the ball.
    EXPECT_EQ(Diff(PixelAt(shot.get(), PxX(0.5f), PxY(0)), {255, 0, 0, 255}), 0);
    EXPECT_EQ(Diff(PixelAt(shot.get(), PxX(-0.5f), PxY(0)), {0, 0, 255, 255}), 0);
    // World x −0.1 is past the ball's edge but still on "back". Green here shows that the square
    // was drawn and is merely covered in the middle, not missing.
    EXPECT_EQ(Diff(PixelAt(shot.get(), PxX(-0.5f + 0.4f), PxY(0)), {0, 255, 0, 255}), 0);
}

TEST(SceneRender, InactiveAndDisabledRenderersAreNotDrawn) {
    RenderApp r;
    AddCamera({0, 0, 0, 1});
    auto white = Texture::CreateSolid(100, 100, Color::White());
    auto hidden = AddSprite("hidden", white, {-2, 0, 0}, {1, 0, 0, 1});
    auto disabled = AddSprite("disabled", white, {2, 0, 0}, {0, 1, 0, 1});
    // Two separate switches: one turns off the whole object, the other just its renderer
    // component. Either must keep the sprite out of the draw count.
    hidden->SetActive(false);
    disabled->GetComponent<SpriteRenderer>()->setEnabled(false);
    Surface shot(r.Frame());
    EXPECT_EQ(r.render->worldDrawCount(), 0);
    EXPECT_EQ(Diff(PixelAt(shot.get(), PxX(-2), PxY(0)), {0, 0, 0, 255}), 0);
    EXPECT_EQ(Diff(PixelAt(shot.get(), PxX(2), PxY(0)), {0, 0, 0, 255}), 0);
    hidden->SetActive(true);
    // A second frame is needed, since the first picture was taken while the object was inactive.
    Surface again(r.Frame());
    EXPECT_EQ(Diff(PixelAt(again.get(), PxX(-2), PxY(0)), {255, 0, 0, 255}), 0);
}

TEST(SceneRender, FlipsMirrorAboutThePivot) {
    RenderApp r;
    AddCamera({0, 0, 0, 1});
    auto checker = Checker();
    auto a = AddSprite("flipX", checker, {-2, 0, 0});
    a->GetComponent<SpriteRenderer>()->flipX = true;
    auto b = AddSprite("flipY", checker, {2, 0, 0});
    b->GetComponent<SpriteRenderer>()->flipY = true;
    Surface shot(r.Frame());
    // The checker is 2 units wide, so the sprite at x −2 spans −3 to −1 and (−2.5, 0.5) is the
    // middle of its top-left quarter.
    EXPECT_EQ(Diff(PixelAt(shot.get(), PxX(-2.5f), PxY(0.5f)), {0, 255, 0, 255}), 0);   // top-left shows top-right
    EXPECT_EQ(Diff(PixelAt(shot.get(), PxX(1.5f), PxY(0.5f)), {0, 0, 255, 255}), 0);    // top-left shows bottom-left
    auto bounds = b->GetComponent<SpriteRenderer>()->localBounds();
    // 200 pixels at 100 to a unit; the flip mirrors the picture but must leave the width at +2.
    EXPECT_FLOAT_EQ(bounds.size.x, 2.0f);
}

TEST(SceneRender, LocalLinesTurnWithTheirObjectAndBlendAlongTheirLength) {
    RenderApp r;
    // Has to exist before the bad SetPosition call below, because it collects only what is logged
    // during its lifetime.
    LogCapture log;
    AddCamera({0, 0, 0, 1});
    auto go = GameObject::Create("rope");
    go->transform().setLocalPosition({0, 2, 0});
    go->transform().setLocalEulerAngles({0, 0, 90});
    auto lr = go->AddComponent<LineRenderer>();
    // Makes the positions local, so the object's move and turn apply: local (x, 0) lands at world
    // (0, 2 + x).
    lr->useWorldSpace = false;
    lr->SetPositions({{-3, 0, 0}, {0, 0, 0}, {3, 0, 0}});
    lr->startWidth = 0.4f;
    lr->endWidth = 0.1f;
    lr->startColor = {1, 0, 0, 1};
    lr->endColor = {0, 0, 1, 1};
    lr->SetPosition(5, {0, 0, 0}); // out of range: logged, ignored
    Surface shot(r.Frame());
    EXPECT_TRUE(log.Has("outside 3 positions"));
    // Turned 90°: the line runs up from (0, −1) to (0, 5), red to blue.
    EXPECT_LE(Diff(PixelAt(shot.get(), PxX(0), PxY(2)), {128, 0, 128, 255}), 2);
    EXPECT_LE(Diff(PixelAt(shot.get(), PxX(0), PxY(-0.9f)), {250, 0, 4, 255}), 4);
    // The width shrinks evenly from 0.4 to 0.1. At y −0.8 it is still 0.39, reaching 0.195 to each
    // side, so x 0.15 is on the line; at y 4.8 it is 0.11, reaching 0.055, so the same x is off
    // it.
    EXPECT_GT(PixelAt(shot.get(), PxX(0.15f), PxY(-0.8f)).r, 200) << "wide near the start";
    EXPECT_EQ(Diff(PixelAt(shot.get(), PxX(0.15f), PxY(4.8f)), {0, 0, 0, 255}), 0) << "narrow near the end";
    // With the rotation ignored the line would run along y 2 from x −3 to 3 and cross this point.
    EXPECT_EQ(Diff(PixelAt(shot.get(), PxX(1), PxY(2)), {0, 0, 0, 255}), 0) << "not drawn along x";
}

TEST(SceneRender, NoCameraDrawsABlackPicture) {
    RenderApp r;
    AddSprite("s", Texture::CreateSolid(100, 100, Color::White()), {0, 0, 0});
    Surface shot(r.Frame());
    ASSERT_TRUE(shot);
    EXPECT_EQ(r.render->worldDrawCount(), 0);
    // The white sprite sits exactly at this pixel, so black means that it was left out and that
    // the picture was still cleared.
    EXPECT_EQ(Diff(PixelAt(shot.get(), 540, 960), {0, 0, 0, 255}), 0);
}

// ---- layers and the drawing interface ----

namespace {
// A layer that fills one rectangle, optionally inside a clip, and counts its calls. The test keeps
// its own shared_ptr and reads the counters after the frame; they add up over frames and are never
// reset.
class FillLayer : public DrawLayer {
public:
    FillLayer(int order, PixelRect rect, Color color, std::optional<PixelRect> clip = std::nullopt)
        : order_(order), rect_(rect), color_(color), clip_(clip) {}
    int drawOrder() const override { return order_; }
    void Prepare() override { ++prepares; }
    bool coversScreen() const override { return covers; }
    void Draw(Renderer& r) override {
        ++draws;
        if (clip_) r.PushClip(*clip_);
        r.FillRect(rect_, color_);
        // With popClip false the pushed clip is left behind on purpose, to see how the render
        // system deals with it before the next layer.
        if (clip_ && popClip) r.PopClip();
    }
    int draws = 0, prepares = 0;
    bool popClip = true;
    bool covers = false; // what the layer declares

private:
    int order_;
    PixelRect rect_;
    Color color_;
    std::optional<PixelRect> clip_;
};
} // namespace

TEST(DrawLayers, DrawInOrderAroundTheWorld) {
    RenderApp r;
    AddCamera({0, 0, 0, 1});
    AddSprite("world square", Texture::CreateSolid(200, 200, Color::White()), {0, 0, 0}, {1, 0, 0, 1});
    // Beneath the world, over the world, and two of equal order (the later added covers).
    auto under = std::make_shared<FillLayer>(-5, PixelRect{440, 860, 200, 200}, Color{0, 1, 0, 1});
    // The four layers are added out of order, this one before the one beneath the world, so the
    // picture can be right only if drawOrder decides and not the order of adding.
    auto over = std::make_shared<FillLayer>(10, PixelRect{0, 0, 100, 100}, Color{0, 0, 1, 1});
    auto first = std::make_shared<FillLayer>(20, PixelRect{500, 0, 100, 100}, Color{1, 1, 0, 1});
    auto second = std::make_shared<FillLayer>(20, PixelRect{550, 0, 100, 100}, Color{0, 1, 1, 1});
    r.render->AddLayer(over);
    r.render->AddLayer(under);
    r.render->AddLayer(first);
    r.render->AddLayer(second);
    r.render->AddLayer(first); // twice: ignored
    Surface shot(r.Frame());
    // One draw although the layer was added twice: the second AddLayer did not enter it again.
    EXPECT_EQ(first->draws, 1);
    EXPECT_EQ(Diff(PixelAt(shot.get(), 540, 960), {255, 0, 0, 255}), 0) << "the world covers the layer beneath it";
    EXPECT_EQ(Diff(PixelAt(shot.get(), 50, 50), {0, 0, 255, 255}), 0);
    EXPECT_EQ(Diff(PixelAt(shot.get(), 520, 50), {255, 255, 0, 255}), 0);
    // Column 575 lies in both rectangles of order 20 (500 to 600 and 550 to 650), whereas 520 lies
    // in the first alone.
    EXPECT_EQ(Diff(PixelAt(shot.get(), 575, 50), {0, 255, 255, 255}), 0);

    // Identified by its raw pointer; the test's shared_ptr keeps the layer alive, so the blue
    // corner vanishes because of the removal and not because the object died.
    r.render->RemoveLayer(over.get());
    Surface after(r.Frame());
    EXPECT_EQ(Diff(PixelAt(after.get(), 50, 50), {0, 0, 0, 255}), 0);
}

TEST(DrawLayers, ClipsNestAndAreRestored) {
    RenderApp r;
    LogCapture log;
    AddCamera({0, 0, 0, 1});
    struct Nested : DrawLayer {
        void Draw(Renderer& rr) override {
            rr.PushClip({100, 100, 300, 300});
            rr.PushClip({200, 0, 500, 250}); // intersects to (200, 100)–(400, 250)
            seen = rr.currentClip();
            // Fills the whole picture, so whatever stays black was cut off by the clip.
            rr.FillRect({0, 0, 1080, 1920}, {1, 1, 1, 1});
            rr.PopClip();
            rr.PopClip();
            rr.FillRect({600, 600, 10, 10}, {1, 0, 0, 1}); // no clip any more
            rr.PopClip();                                   // one too many: logged, ignored
        }
        // Written during Draw and read by the test after the frame, as the clip exists only while
        // the layer draws.
        PixelRect seen;
    };
    auto layer = std::make_shared<Nested>();
    r.render->AddLayer(layer);
    Surface shot(r.Frame());
    EXPECT_EQ(layer->seen, (PixelRect{200, 100, 200, 150}));
    EXPECT_EQ(Diff(PixelAt(shot.get(), 250, 150), {255, 255, 255, 255}), 0);
    EXPECT_EQ(Diff(PixelAt(shot.get(), 150, 150), {0, 0, 0, 255}), 0);  // inside the first clip only
    EXPECT_EQ(Diff(PixelAt(shot.get(), 250, 300), {0, 0, 0, 255}), 0);  // inside the first clip only
    // The clip's right and bottom edges are exclusive: (399, 249) is the last pixel inside and
    // (400, 250) the first one outside.
    EXPECT_EQ(Diff(PixelAt(shot.get(), 399, 249), {255, 255, 255, 255}), 0);
    EXPECT_EQ(Diff(PixelAt(shot.get(), 400, 250), {0, 0, 0, 255}), 0);
    EXPECT_EQ(Diff(PixelAt(shot.get(), 605, 605), {255, 0, 0, 255}), 0);
    EXPECT_TRUE(log.Has("PopClip without PushClip"));
}

TEST(DrawLayers, ALeftOverClipIsPoppedForTheNextLayer) {
    RenderApp r;
    LogCapture log;
    AddCamera({0, 0, 0, 1});
    auto leaky = std::make_shared<FillLayer>(1, PixelRect{0, 0, 10, 10}, Color{1, 1, 1, 1}, PixelRect{0, 0, 10, 10});
    leaky->popClip = false;
    // Lies wholly outside the leaked 10 × 10 clip, so it would be invisible if that clip still
    // held.
    auto next = std::make_shared<FillLayer>(2, PixelRect{500, 500, 20, 20}, Color{0, 1, 0, 1});
    r.render->AddLayer(leaky);
    r.render->AddLayer(next);
    Surface shot(r.Frame());
    EXPECT_TRUE(log.Has("left a clip pushed"));
    EXPECT_EQ(Diff(PixelAt(shot.get(), 510, 510), {0, 255, 0, 255}), 0);
}

TEST(DrawLayers, WhatTheTopmostCoveringLayerHidesIsNotDrawn) {
    RenderApp r;
    AddCamera({0, 0, 0, 1});
    AddSprite("world square", Texture::CreateSolid(200, 200, Color::White()), {0, 0, 0}, {1, 0, 0, 1});
    const PixelRect all{0, 0, 1080, 1920};
    auto under = std::make_shared<FillLayer>(-5, all, Color{0, 1, 0, 1});
    auto lowCover = std::make_shared<FillLayer>(10, all, Color{0, 0, 1, 1});
    auto topCover = std::make_shared<FillLayer>(20, all, Color{1, 1, 0, 1});
    auto over = std::make_shared<FillLayer>(30, PixelRect{0, 0, 100, 100}, Color{0, 1, 1, 1});
    for (auto& l : {under, lowCover, topCover, over})
        r.render->AddLayer(l);
    // Set after AddLayer and changed again between the frames, so coversScreen has to be asked
    // anew for each frame. Of two covering layers the topmost counts, and the lower one is hidden
    // like any other.
    lowCover->covers = topCover->covers = true;
    Surface shot(r.Frame());
    EXPECT_EQ(r.render->worldDrawCount(), 0);
    EXPECT_EQ(r.render->layersCovered(), 3) << "beneath, the world and the lower cover";
    EXPECT_EQ(under->draws + lowCover->draws, 0);
    EXPECT_EQ(topCover->draws + over->draws, 2);
    EXPECT_EQ(under->prepares + lowCover->prepares + topCover->prepares + over->prepares, 4)
        << "every layer is prepared, covered or not";
    EXPECT_EQ(Diff(PixelAt(shot.get(), 540, 960), {255, 255, 0, 255}), 0);
    EXPECT_EQ(Diff(PixelAt(shot.get(), 50, 50), {0, 255, 255, 255}), 0);

    topCover->covers = lowCover->covers = false;
    Surface after(r.Frame());
    EXPECT_EQ(r.render->worldDrawCount(), 1) << "uncovered, the world is drawn the next frame";
    EXPECT_EQ(r.render->layersCovered(), 0);
    // The count is for both frames together: 0 while covered, 1 from the second.
    EXPECT_EQ(under->draws, 1);
}

TEST(DrawLayers, QuadsTrianglesAndTexturesFromSurfaces) {
    RenderApp r;
    LogCapture log;
    AddCamera({0, 0, 0, 1});
    struct Shapes : DrawLayer {
        void Draw(Renderer& rr) override {
            // Made on the first Draw, since CreateTexture needs the Renderer that is passed in,
            // and kept for later frames. The source surface is freed before the texture is drawn.
            if (!glyph) {
                SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
                SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 255, 255, 255));
                glyph = rr.CreateTexture(s, "glyph");
                SDL_FreeSurface(s);
            }
            // The checker's bottom-right quarter (white) tinted orange at half opacity, as a
            // rotated (diamond) quad.
            rr.DrawQuad(checker.get(), {100, 100, 100, 100},
                        {Vec2{300, 100}, Vec2{400, 200}, Vec2{300, 300}, Vec2{200, 200}}, {1, 0.5f, 0, 0.5f});
            // A glyph texture made from a surface, tinted.
            rr.DrawQuad(glyph.get(), {Vec2{600, 100}, Vec2{700, 100}, Vec2{700, 200}, Vec2{600, 200}}, {0, 1, 0, 1});
            // Per-vertex colours without a texture.
            Vertex v[3] = {{{100, 500}, {1, 0, 0, 1}, {}}, {{500, 500}, {1, 0, 0, 1}, {}}, {{100, 900}, {1, 0, 0, 1}, {}}};
            int idx[3] = {0, 1, 2};
            rr.DrawTriangles(nullptr, v, idx);
            int bad[3] = {0, 1, 7};
            rr.DrawTriangles(nullptr, v, bad); // logged, not drawn
            // Additive blending adds to what is there.
            rr.FillRect({700, 700, 50, 50}, {0.2f, 0.2f, 0.2f, 1});
            // 0.2 + 0.2 gives 0.4 in red, which is 102 of 255; green and blue gain nothing and
            // stay at 0.2, or 51.
            rr.FillRect({700, 700, 50, 50}, {0.2f, 0, 0, 1}, BlendMode::Additive);
            Vertex add[3] = {{{800, 700}, {0, 0.2f, 0, 1}, {}}, {{900, 700}, {0, 0.2f, 0, 1}, {}}, {{800, 800}, {0, 0.2f, 0, 1}, {}}};
            rr.FillRect({800, 700, 50, 50}, {0.2f, 0.2f, 0.2f, 1});
            // The triangle covers the square's pixel (810, 710), where only green is raised, so
            // additive blending is checked for vertex colours as well as for fills.
            rr.DrawTriangles(nullptr, add, idx, BlendMode::Additive);
            // A texture without pixels draws nothing (and does not fall back to a plain fill).
            auto empty = std::make_shared<Texture>();
            rr.DrawQuad(empty.get(), {Vec2{900, 900}, Vec2{1000, 900}, Vec2{1000, 1000}, Vec2{900, 1000}}, {1, 1, 1, 1});
        }
        std::shared_ptr<Texture> checker = Checker();
        std::shared_ptr<Texture> glyph;
    };
    auto layer = std::make_shared<Shapes>();
    r.render->AddLayer(layer);
    Surface shot(r.Frame());
    // White times the orange tint at half opacity over black: 255 × 0.5 ≈ 128 in red and 255 × 0.5
    // × 0.5 ≈ 64 in green.
    EXPECT_LE(Diff(PixelAt(shot.get(), 300, 200), {128, 64, 0, 255}), 2);
    EXPECT_EQ(Diff(PixelAt(shot.get(), 220, 120), {0, 0, 0, 255}), 0); // outside the diamond
    EXPECT_EQ(Diff(PixelAt(shot.get(), 650, 150), {0, 255, 0, 255}), 0);
    EXPECT_EQ(Diff(PixelAt(shot.get(), 150, 550), {255, 0, 0, 255}), 0);
    // Within the triangle's bounding box but past its slanted edge, where x + y = 1000; here the
    // sum is 1300.
    EXPECT_EQ(Diff(PixelAt(shot.get(), 450, 850), {0, 0, 0, 255}), 0);
    EXPECT_LE(Diff(PixelAt(shot.get(), 720, 720), {102, 51, 51, 255}), 1) << PixelAt(shot.get(), 720, 720);
    EXPECT_LE(Diff(PixelAt(shot.get(), 810, 710), {51, 102, 51, 255}), 1) << PixelAt(shot.get(), 810, 710);
    EXPECT_EQ(Diff(PixelAt(shot.get(), 950, 950), {0, 0, 0, 255}), 0);
    EXPECT_TRUE(log.Has("index 7 outside 3 vertices"));
    // ASSERT, because the next line dereferences the glyph, which exists only if Draw ran.
    ASSERT_TRUE(layer->glyph);
    EXPECT_EQ(layer->glyph->width(), 4);
}

TEST(RenderModes, NoDrawingRunsFramesAndRefusesScreenshots) {
    RenderApp r(RenderSystem::Mode::None);
    LogCapture log;
    EXPECT_EQ(r.render->mode(), RenderSystem::Mode::None);
    AddCamera({0, 0, 0, 1});
    AddSprite("s", Texture::CreateSolid(10, 10, Color::White()), {0, 0, 0});
    auto layer = std::make_shared<FillLayer>(1, PixelRect{0, 0, 10, 10}, Color{1, 1, 1, 1});
    r.render->AddLayer(layer);
    // The application's frame still runs in this mode, but no layer is asked to draw and
    // framesDrawn stays at 0.
    r.app->Frame();
    EXPECT_EQ(layer->draws, 0);
    EXPECT_EQ(r.render->framesDrawn(), 0);
    EXPECT_FALSE(r.render->SaveScreenshot((TempDir() / "none.png").string()));
    EXPECT_TRUE(log.Has("draws nothing"));
    // In this mode a window point comes back unchanged, with no scaling.
    EXPECT_EQ(r.render->WindowToReference({12, 34}), Vec2(12, 34));
}

TEST(RenderModes, HeadlessScreenshotBeforeAnyFrameOrToABadPathFails) {
    RenderApp r;
    LogCapture log;
    EXPECT_EQ(r.render->mode(), RenderSystem::Mode::Headless);
    EXPECT_FALSE(r.render->SaveScreenshot((TempDir() / "early.png").string()));
    EXPECT_TRUE(log.Has("nothing drawn yet"));
    // Gives the render system a picture to save, so the second failure can come only from the
    // folder that does not exist.
    r.app->Frame();
    EXPECT_FALSE(r.render->SaveScreenshot((TempDir() / "no-such-dir" / "x.png").string()));
    EXPECT_TRUE(log.Has("cannot write screenshot"));
}
