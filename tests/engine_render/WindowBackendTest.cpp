#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "RenderTestSupport.h"
#include "engine/render/WindowBackend.h"

using namespace engine;
using namespace rt;

namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

const char* kChildFlag = "BP_RENDER_UNDER_XVFB";

// Without a display the test runs itself again under a virtual X server and reports its result.
// Returns true when this process is that re-run (or a display was there): go on with the test.
bool EnsureDisplay() {
    const char* display = std::getenv("DISPLAY");
    if (display && *display) return true;
    if (std::getenv(kChildFlag)) {
        ADD_FAILURE() << "xvfb-run gave the test no DISPLAY";
        return false;
    }
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
        ADD_FAILURE() << "no DISPLAY and no xvfb-run (scripts/install-deps.sh installs xvfb)";
        return false;
    }
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string cmd = std::string(kChildFlag) + "=1 xvfb-run -a -s '-screen 0 1280x1024x24' '" + self +
                            "' --gtest_filter=" + info->test_suite_name() + "." + info->name();
    const int rc = std::system(cmd.c_str());
    EXPECT_EQ(rc, 0) << "the run under xvfb-run failed: " << cmd;
    return false;
}

// Mean and largest channel difference over the whole picture.
void Compare(SDL_Surface* a, SDL_Surface* b, double& mean, int& worst) {
    double sum = 0;
    worst = 0;
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < a->w; ++x) {
            int d = Diff(PixelAt(a, x, y), PixelAt(b, x, y));
            sum += d;
            worst = std::max(worst, d);
        }
    mean = sum / (static_cast<double>(a->w) * a->h);
}

// The picture halved by averaging 2 × 2 blocks: what a 540 × 960 window should show.
Surface Half(SDL_Surface* s) {
    Surface out(SDL_CreateRGBSurfaceWithFormat(0, s->w / 2, s->h / 2, 32, SDL_PIXELFORMAT_RGBA32));
    for (int y = 0; y < out->h; ++y)
        for (int x = 0; x < out->w; ++x) {
            int r = 0, g = 0, b = 0;
            for (int k = 0; k < 4; ++k) {
                Rgba p = PixelAt(s, 2 * x + k % 2, 2 * y + k / 2);
                r += p.r;
                g += p.g;
                b += p.b;
            }
            Uint32 px = SDL_MapRGBA(out->format, static_cast<Uint8>(r / 4), static_cast<Uint8>(g / 4),
                                    static_cast<Uint8>(b / 4), 255);
            std::memcpy(static_cast<Uint8*>(out->pixels) + y * out->pitch + x * 4, &px, 4);
        }
    return out;
}

} // namespace

TEST(WindowBackend, ShowsTheSamePictureAsHeadless) {
    if (!EnsureDisplay()) return;
    setenv("SDL_VIDEODRIVER", "x11", 1);

    RenderApp r; // headless, the reference
    auto probes = BuildTestScene();
    WindowOptions options;
    options.vsync = false;
    auto window = RenderSystem::Create(RenderSystem::Mode::Window, options);
    ASSERT_EQ(window->mode(), RenderSystem::Mode::Window) << SDL_GetError();
    auto& backend = dynamic_cast<WindowBackend&>(window->backend());
    int w = 0, h = 0;
    SDL_GetWindowSize(backend.window(), &w, &h);
    EXPECT_EQ(w, 540);
    EXPECT_EQ(h, 960);

    r.app->Frame();
    window->DrawFrame();
    auto dir = TempDir();
    ASSERT_TRUE(r.render->SaveScreenshot((dir / "headless.png").string()));
    ASSERT_TRUE(window->SaveScreenshot((dir / "window.png").string()));
    Surface headless(IMG_Load((dir / "headless.png").c_str()));
    Surface shot(IMG_Load((dir / "window.png").c_str()));
    ASSERT_TRUE(headless && shot);
    ASSERT_EQ(shot->w, 1080);
    ASSERT_EQ(shot->h, 1920);

    // The full-size frame: the same scene through the window's renderer ("opengl" or
    // "software"); edges may fall a pixel apart, interiors must match.
    double mean = 0;
    int worst = 0;
    Compare(headless.get(), shot.get(), mean, worst);
    std::printf("window renderer '%s': full frame differs by %.3f on average, %d at most\n",
                backend.driverName().c_str(), mean, worst);
    EXPECT_LT(mean, 1.0) << "renderer " << backend.driverName();
    for (const Probe& p : probes)
        EXPECT_LE(Diff(PixelAt(shot.get(), PxX(p.world.x), PxY(p.world.y)), p.expected), 4) << p.what;

    // What the window itself shows: the frame scaled to 540 × 960.
    Surface seen(backend.CaptureWindow());
    ASSERT_TRUE(seen);
    ASSERT_EQ(seen->w, 540);
    ASSERT_EQ(seen->h, 960);
    IMG_SavePNG(seen.get(), (dir / "window-contents.png").c_str());
    Surface half = Half(headless.get());
    Compare(half.get(), seen.get(), mean, worst);
    std::printf("window contents differ from the halved frame by %.3f on average, %d at most\n", mean, worst);
    EXPECT_LT(mean, 2.0);
    for (const Probe& p : probes)
        EXPECT_LE(Diff(PixelAt(seen.get(), PxX(p.world.x) / 2, PxY(p.world.y) / 2), p.expected), 12) << p.what;

    // Window pixels map to reference pixels through the scale.
    EXPECT_EQ(window->WindowToReference({270, 480}), Vec2(540, 960));
    EXPECT_EQ(window->WindowToReference({10, 20}), Vec2(20, 40));
}

TEST(WindowBackend, ResizedWindowLetterboxesThePicture) {
    if (!EnsureDisplay()) return;
    setenv("SDL_VIDEODRIVER", "x11", 1);

    RenderApp r(RenderSystem::Mode::None);
    AddCamera({1, 1, 1, 1}); // white picture, so the black bars stand out
    WindowOptions options;
    options.vsync = false;
    auto window = RenderSystem::Create(RenderSystem::Mode::Window, options);
    ASSERT_EQ(window->mode(), RenderSystem::Mode::Window);
    auto& backend = dynamic_cast<WindowBackend&>(window->backend());
    SDL_SetWindowSize(backend.window(), 1000, 960);
    SDL_PumpEvents();
    int w = 0, h = 0;
    SDL_GetWindowSize(backend.window(), &w, &h);
    ASSERT_EQ(w, 1000);
    window->DrawFrame();
    Surface seen(backend.CaptureWindow());
    ASSERT_TRUE(seen);
    ASSERT_EQ(seen->w, 1000);
    EXPECT_EQ(Diff(PixelAt(seen.get(), 100, 480), {0, 0, 0, 255}), 0) << "bar on the left";
    EXPECT_EQ(Diff(PixelAt(seen.get(), 900, 480), {0, 0, 0, 255}), 0) << "bar on the right";
    EXPECT_EQ(Diff(PixelAt(seen.get(), 500, 480), {255, 255, 255, 255}), 0) << "the picture in the middle";
    EXPECT_EQ(window->WindowToReference({230, 0}), Vec2(0, 0));
    EXPECT_EQ(window->WindowToReference({770, 960}), Vec2(1080, 1920));
}
