/*
 * Checks glass and wood against the shipped content instead of test templates. The first test
 * loads every listed shape through the loader and compares picture size, body, collider and
 * material. The second renders a large pane before and after a ball breaks it and measures how
 * much background shows through. Both drive the world by frames, because loading and breaking take
 * effect over time.
 */
#include "tests/objects_glass/GlassWorld.h"

#include <SDL.h>

#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"

namespace glasstest {
namespace {

// Every glass and wood shape from the shipped templates, pictures and materials.
TEST(GlassContent, EveryShapeComesFromTheShippedTemplates) {
    GlassWorld w;
    BaseObject::SetTemplateSource(nullptr); // the loader's own templates
    // The loader is set on the class rather than on an object, so it stays in force until it is
    // reset at the end of the test.
    BaseObject::SetResLoader(w.loader);
    struct Case {
        int type, shape;
        int px, py; // picture size
    } cases[] = {{EOT_Glass, 0, 150, 20}, {EOT_Glass, 1, 300, 20},  {EOT_Glass, 2, 100, 100},
                 {EOT_Glass, 3, 80, 80},  {EOT_Glass, 4, 120, 100}, {EOT_Wood, 0, 200, 40},
                 {EOT_Wood, 1, 120, 40},  {EOT_Wood, 2, 100, 40},   {EOT_Wood, 3, 300, 40},
                 {EOT_Wood, 4, 100, 100}, {EOT_Wood, 5, 200, 40},   {EOT_Wood, 6, 200, 40}};
    std::vector<ChapterData> recs;
    // Four pieces to a row, 3 units apart, with rows 2 units apart: i = 5 lands at x = 1 * 3 - 4 =
    // -1 and y = 1 * 2 = 2.
    for (size_t i = 0; i < std::size(cases); ++i)
        recs.push_back(Rec(cases[i].type, "p" + std::to_string(i), float(i % 4) * 3 - 4, float(i / 4) * 2, "",
                           cases[i].shape));
    ASSERT_TRUE(w.Load(recs));
    w.Frames(3);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE((c.type == EOT_Glass ? "glass" : "wood") + std::to_string(c.shape));
        engine::GameObject* go = w.chapter->gameObject()->Find("p" + std::to_string(i));
        ASSERT_TRUE(go);
        auto obj = go->GetComponent<BaseObject>();
        ASSERT_TRUE(obj);
        EXPECT_STREQ(obj->TypeName(), c.type == EOT_Glass ? "Glass" : "Wood");
        EXPECT_EQ(obj->Shape, c.shape);
        auto sr = go->GetComponent<engine::SpriteRenderer>();
        ASSERT_TRUE(sr && sr->sprite());
        EXPECT_EQ(sr->sprite()->texture()->width(), c.px);
        EXPECT_EQ(sr->sprite()->texture()->height(), c.py);
        auto rb = go->GetComponent<engine::Rigidbody2D>();
        ASSERT_TRUE(rb);
        EXPECT_EQ(rb->bodyType(), engine::RigidbodyType2D::Static);
        auto box = go->GetComponent<engine::BoxCollider2D>();
        ASSERT_TRUE(box) << "in play the template's collider stands";
        // The collider does not follow the shape here: glass shape 2 shows a 100 × 100 picture but
        // keeps the 1.5 × 0.2 box of its template.
        EXPECT_EQ(box->size(), c.type == EOT_Glass ? engine::Vec2(1.5f, 0.2f) : engine::Vec2(2, 0.4f));
        ASSERT_TRUE(box->sharedMaterial());
        EXPECT_FLOAT_EQ(box->friction(), c.type == EOT_Glass ? 0.2f : 0.5f);
        // The shattering component belongs to glass alone; wood must come without it.
        EXPECT_EQ(bool(go->GetComponent<MyDestructon>()), c.type == EOT_Glass);
    }
    EXPECT_TRUE(w.errors.empty()) << w.errors.front();
    // Reset before w and its loader go away, so that the class does not keep using them in later
    // tests.
    BaseObject::SetResLoader(nullptr);
}

// A 3 × 3 pane (the picture glass2 stretched, with a record collider of its own) hit by a ball:
// the screenshot shows cracked glass flying apart. Written to the build folder for a look.
TEST(GlassContent, AShatteredPaneLooksLikeBrokenGlass) {
    // The render mode is given explicitly because this test reads pixels back.
    GlassWorld w(engine::RuntimeOptions{engine::RenderSystem::Mode::Headless});
    // The record's 1 × 1 collider scaled by 3 covers the pane centred at y = 1, so its upper edge
    // is at y = 2.5. The ball starts at y = 4 with mass 1 and speed 9, well above the default
    // breaking threshold of 5.
    auto rec = Rec(EOT_Glass, "pane", 0, 1, "colltype:1|collw:1|colly:1|gshtm:3", 2);
    rec.fXScale = 3;
    rec.fYScale = 3;
    ASSERT_TRUE(w.Load({rec}));
    w.AddFloor(-4, 10.8f);
    auto ball = w.AddBall({-0.4f, 4}, {0, -9}, 1, 0.335f, 1.0f);
    // The callback may run in a later frame, so it holds its own reference to the ball and checks
    // that ball and texture are still there.
    w.loader->loadImage("ball0", [ball](std::shared_ptr<engine::Texture> tex) {
        if (ball && tex)
            ball->AddComponent<engine::SpriteRenderer>()->setSprite(engine::Sprite::FromTexture(tex));
    });
    w.Frames(1);
    // Taken after a single frame, while the ball is still above the pane. The captured surfaces
    // belong to the caller and are freed below.
    SDL_Surface* whole = w.runtime->render().CaptureFrame();
    ASSERT_TRUE(whole);
    // Stops at the first frame with fragments, so that the eight frames that follow count from the
    // break and not from the start.
    for (int i = 0; i < 60 && GlassWorld::Fragments().empty(); ++i)
        w.Frames(1);
    ASSERT_FALSE(GlassWorld::Fragments().empty()) << "the ball broke the pane";
    w.Frames(8);
    const std::string path = std::string(BP_BUILD_DIR) + "/glass_shatter.png";
    ASSERT_TRUE(w.runtime->render().SaveScreenshot(path));
    SDL_Surface* broken = w.runtime->render().CaptureFrame();
    ASSERT_TRUE(broken);

    // Over the pane's square: how much is sky. Whole, almost none; broken, the cracks between
    // the fragments and the gaps they leave as they fly apart, but most is still glass.
    auto skyShare = [&](SDL_Surface* s) {
        int sky = 0, all = 0;
        const engine::Color bg = w.camera->backgroundColor;
        // The sampled square covers x 440 to 639 and y 710 to 909, 40,000 pixels in all.
        for (int y = 960 - 250; y < 960 - 50; ++y)
            for (int x = 540 - 100; x < 540 + 100; ++x) {
                Uint8 r, g, b, a;
                // The pitch is in bytes and a pixel takes four, hence the division to index by
                // pixel; this relies on a 32-bit surface.
                SDL_GetRGBA(static_cast<uint32_t*>(s->pixels)[y * s->pitch / 4 + x], s->format, &r, &g, &b,
                            &a);
                ++all;
                // A pixel counts as sky when all three channels are within 3 of the background
                // colour, which is stored from 0 to 1 and scaled to 255 here.
                sky += std::abs(r - bg.r * 255) < 3 && std::abs(g - bg.g * 255) < 3 &&
                       std::abs(b - bg.b * 255) < 3;
            }
        return double(sky) / all;
    };
    const double before = skyShare(whole), after = skyShare(broken);
    SDL_FreeSurface(whole);
    SDL_FreeSurface(broken);
    // Of the 40,000 pixels, fewer than 400 may be sky before the hit; afterwards it must be more
    // than 1,200 and fewer than 24,000.
    EXPECT_LT(before, 0.01);
    EXPECT_GT(after, 0.03) << "cracks open";
    EXPECT_LT(after, 0.6) << "the fragments are still there";
}

} // namespace
} // namespace glasstest
