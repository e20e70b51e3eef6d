// The start picture drawn headless: the version record's version and build number on it from the
// scene's first frame, on two lines, while the picture stays before the login.
#include <SDL.h>

#include "engine/ui/Text.h"
#include "tests/start/InProcessStart.h"
#include "tests/start/StartRun.h"

namespace {
using namespace starttest;

// Reads the surface as rows of 32-bit pixels. The pitch counts bytes, so a quarter of it is the
// step from row to row. There is no range check here, so the caller must keep x and y inside the
// surface.
bool Light(SDL_Surface* s, int x, int y) {
    const Uint32 v = static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x];
    Uint8 r = 0, g = 0, b = 0, a = 0;
    SDL_GetRGBA(v, s->format, &r, &g, &b, &a);
    return r > 200 && g > 200 && b > 200;
}

// Bands of rows holding light pixels inside the box, told apart by at least three rows without.
int LightBands(SDL_Surface* s, const engine::PixelRect& box) {
    // The gap starts at 3 so that a light row at the very top opens a band. Two dark rows between
    // light ones leave the count as it is, while three begin a new band, so small breaks within a
    // line of text do not split it.
    int bands = 0, gap = 3;
    // The box is cut to the surface, because Light would otherwise read outside the pixels. A box
    // wholly outside gives empty loops and 0 bands.
    const int x0 = std::max(0, static_cast<int>(box.x)), x1 = std::min(s->w, static_cast<int>(box.x + box.w));
    const int y0 = std::max(0, static_cast<int>(box.y)), y1 = std::min(s->h, static_cast<int>(box.y + box.h));
    for (int y = y0; y < y1; ++y) {
        bool lit = false;
        for (int x = x0; x < x1 && !lit; ++x)
            lit = Light(s, x, y);
        if (lit && gap >= 3) ++bands;
        gap = lit ? 0 : gap + 1;
    }
    return bands;
}

std::optional<engine::PixelRect> BoundsOf(const engine::GameObject* object) {
    // Rebuilt first, so the bounds belong to the layout as it stands now.
    engine::UIGraph::Shared().Rebuild();
    for (const engine::UIElement& e : engine::UIGraph::Shared().elements())
        if (e.ref && e.graphic->gameObject() == object) return e.bounds;
    return std::nullopt;
}

TEST(StartPicture, ShowsTheVersionRecordFromTheFirstFrameOnTwoLines) {
    RunDir dir;
    // Parsing without exceptions turns bad JSON into a discarded value, which the next assertion
    // rejects because it is not an object.
    const auto record = nlohmann::json::parse(
        playtest::ReadFile(fs::path(BP_BUILD_DIR) / "Resources/verAsset.asset"), nullptr, false);
    ASSERT_TRUE(record.is_object() && record.contains("version"));
    const std::string shown = "当前版本:" + record["version"].value("version", "?") +
                              "\nBuild:" + record["version"].value("buildNumber", "?");

    GameProcess game(dir.path() / "data", dir.path() / "events.jsonl", engine::RenderSystem::Mode::Headless);
    ASSERT_TRUE(game.Await("scene loaded", 30, "scene", "GameLoader")) << game.Describe();
    game.Frame();
    engine::GameObject* version = engine::GameObject::FindByPath("Canvas/startObj/Version");
    ASSERT_TRUE(version);
    auto text = version->GetComponent<engine::Text>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), shown) << "from the scene's first frame";
    EXPECT_TRUE(version->activeInHierarchy());

    game.Frames(20); // inside the picture's 2 s: no login yet
    EXPECT_EQ(CountOf(game.all, "window opened", "window", "AccountLogin"), 0) << game.Describe();
    EXPECT_EQ(text->text(), shown);
    const std::optional<engine::PixelRect> box = BoundsOf(version);
    ASSERT_TRUE(box);
    SDL_Surface* shot = game.runtime().render().CaptureFrame();
    ASSERT_TRUE(shot);
    // An EXPECT, so that a failure still goes on to free the surface.
    EXPECT_EQ(LightBands(shot, *box), 2) << "the version line and the build line, drawn";
    SDL_FreeSurface(shot);

    fs::create_directories(fs::path(BP_BUILD_DIR) / "screenshots");
    const fs::path png = fs::path(BP_BUILD_DIR) / "screenshots/start_picture.png";
    EXPECT_TRUE(game.runtime().render().SaveScreenshot(png.string()));
    std::cout << "[ screenshot ] " << png.string() << "\n";
}
} // namespace
