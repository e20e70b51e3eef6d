#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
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

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The window tests run in a child process of their own: under a virtual X server when there is
// no display, and, in sanitizer builds, without leak checking, since the X, GL and D-Bus
// libraries that SDL loads keep allocations to the end of the process (address checks stay on).
// Returns true in the process that should run the test body; otherwise it ran the child and
// reported its result.
bool InWindowProcess() {
    const char* display = std::getenv("DISPLAY");
    const bool haveDisplay = display && *display;
    if (std::getenv(kChildFlag)) {
        if (!haveDisplay) ADD_FAILURE() << "xvfb-run gave the test no DISPLAY";
        return haveDisplay;
    }
    if (haveDisplay && !kSanitized) return true;
    std::string cmd = std::string(kChildFlag) + "=1 ";
    if (kSanitized) {
        const char* asan = std::getenv("ASAN_OPTIONS");
        cmd += "ASAN_OPTIONS='" + std::string(asan ? asan : "") + ":detect_leaks=0' ";
    }
    if (!haveDisplay) {
        if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
            ADD_FAILURE() << "no DISPLAY and no xvfb-run (scripts/install-deps.sh installs xvfb)";
            return false;
        }
        // Parallel test runs each start a server: begin the search for a free number at one of
        // this process's own, so that two runs seldom race for the same.
        cmd += "xvfb-run -a -n " + std::to_string(100 + getpid() % 5000) + " -s '-screen 0 1280x1024x24' ";
    }
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    cmd += "'" + self + "' --gtest_filter='" + info->test_suite_name() + "." + info->name() + "'";
    const int rc = std::system(cmd.c_str());
    EXPECT_EQ(rc, 0) << "the window run failed: " << cmd;
    return false;
}

// Ends SDL when a window test is over, releasing what SDL's video start-up holds for the
// process (its D-Bus connection), which the leak checker would otherwise report.
struct SdlQuitAtEnd {
    ~SdlQuitAtEnd() { SDL_Quit(); }
};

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

class WindowPicture : public testing::TestWithParam<bool> {};

// With the GPU renderer edges may fall a pixel apart; SDL's software renderer in the window
// must give exactly the headless pixels.
TEST_P(WindowPicture, ShowsTheSamePictureAsHeadless) {
    const bool software = GetParam();
    if (!InWindowProcess()) return;
    setenv("SDL_VIDEODRIVER", "x11", 1);
    SdlQuitAtEnd quit;

    RenderApp r; // headless, the reference
    auto probes = BuildTestScene();
    WindowOptions options;
    options.vsync = false;
    options.software = software;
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

    // The full-size frame: the same scene through the window's renderer.
    double mean = 0;
    int worst = 0;
    Compare(headless.get(), shot.get(), mean, worst);
    std::printf("window renderer '%s': full frame differs by %.3f on average, %d at most\n",
                backend.driverName().c_str(), mean, worst);
    if (software) {
        EXPECT_EQ(backend.driverName(), "software");
        EXPECT_EQ(worst, 0);
    }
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
    if (software) {
        EXPECT_LE(worst, 1);
    }
    EXPECT_LT(mean, 2.0);
    for (const Probe& p : probes)
        EXPECT_LE(Diff(PixelAt(seen.get(), PxX(p.world.x) / 2, PxY(p.world.y) / 2), p.expected), 12) << p.what;

    // Window pixels map to reference pixels through the scale.
    EXPECT_EQ(window->WindowToReference({270, 480}), Vec2(540, 960));
    EXPECT_EQ(window->WindowToReference({10, 20}), Vec2(20, 40));
}

INSTANTIATE_TEST_SUITE_P(Renderer, WindowPicture, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "software" : "gpu"; });

TEST(WindowBackend, ResizedWindowLetterboxesThePicture) {
    if (!InWindowProcess()) return;
    setenv("SDL_VIDEODRIVER", "x11", 1);
    SdlQuitAtEnd quit;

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
