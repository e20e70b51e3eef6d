// The real game in a real window on a virtual X server, played with mouse clicks that come
// through SDL's event queue in window pixels, as a person's do: the guest login, the home screen,
// chapter 1's button, its recorded solution, the success window's next → chapter 2. In between the
// window is resized to landscape and back, so the clicks land through the letterbox bars. The
// window runs on the real clock, so the test waits for what the game reports, never for a frame.
#include <SDL.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <deque>

#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/WindowBackend.h"
#include "engine/ui/Button.h"
#include "tests/game_loop/GameLoopRun.h"

namespace playtest {
namespace {

constexpr const char* kInside = "BP_CLICK_THROUGH_INSIDE";

// Mouse events for the game's window, pushed into SDL's queue at window pixels.
class Mouse {
public:
    explicit Mouse(engine::WindowBackend& window) : window_(window) {}

    // The window pixel that shows this reference pixel, through the letterbox of the window's
    // present size (worked out here, independently of the game's own mapping).
    engine::Vec2 WindowPoint(engine::Vec2 reference) const {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_.window(), &w, &h);
        const engine::PixelRect r = engine::RenderBackend::LetterboxRect(w, h);
        return {r.x + reference.x * r.w / 1080.0f, r.y + reference.y * r.h / 1920.0f};
    }
    void Push(Uint32 type, engine::Vec2 reference) {
        const engine::Vec2 p = WindowPoint(reference);
        SDL_Event e{};
        const Uint32 id = SDL_GetWindowID(window_.window());
        if (type == SDL_MOUSEMOTION) {
            e.motion.type = type;
            e.motion.windowID = id;
            e.motion.x = static_cast<Sint32>(p.x);
            e.motion.y = static_cast<Sint32>(p.y);
            e.motion.state = held_ ? SDL_BUTTON_LMASK : 0;
        } else {
            held_ = type == SDL_MOUSEBUTTONDOWN;
            e.button.type = type;
            e.button.windowID = id;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = held_ ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = static_cast<Sint32>(p.x);
            e.button.y = static_cast<Sint32>(p.y);
        }
        SDL_PushEvent(&e);
    }

private:
    engine::WindowBackend& window_;
    bool held_ = false;
};

// The game in the window, with mouse input scheduled in frames from now.
class WindowGame {
public:
    WindowGame(const fs::path& data, const fs::path& events)
        : game(data, events, engine::RenderSystem::Mode::Window),
          window(dynamic_cast<engine::WindowBackend*>(&game.runtime().render().backend())) {
        if (window) mouse = std::make_unique<Mouse>(*window);
        game.SetBeforeFrame([this] { PushDue(); });
    }
    struct Due {
        int64_t frame;
        Uint32 type;
        engine::Vec2 point; // reference pixels, or world units for a world tap
        bool world;
    };
    // Frames until this many seconds of the game's clock have passed.
    void Wait(double seconds) {
        const double until = engine::Time::time() + seconds;
        game.Until([&] { return engine::Time::time() >= until; }, 100000);
    }
    void Click(engine::Vec2 reference) {
        const int64_t f = game.frame() + 1;
        due_.push_back({f, SDL_MOUSEMOTION, reference, false});
        due_.push_back({f, SDL_MOUSEBUTTONDOWN, reference, false});
        due_.push_back({f + 2, SDL_MOUSEBUTTONUP, reference, false});
    }
    bool ClickOn(engine::GameObject* object) {
        std::optional<engine::Vec2> p = object ? ScreenPointOf(object) : std::nullopt;
        if (!p) return false;
        Click(*p);
        return true;
    }
    // A recorded solution's pointer lines, their frames moved on by `shift`.
    void PlaySolution(const std::string& text, int64_t shift) {
        using K = engine::InputScriptEvent::Kind;
        const engine::InputScript script = engine::InputScript::Parse(text, "solution");
        for (const auto& ev : script.events()) {
            const int64_t f = ev.frame + shift;
            switch (ev.kind) {
            case K::Press:
                due_.push_back({f, SDL_MOUSEMOTION, ev.point, false});
                due_.push_back({f, SDL_MOUSEBUTTONDOWN, ev.point, false});
                break;
            case K::Release:
                due_.push_back({f, SDL_MOUSEBUTTONUP, ev.point, false});
                break;
            case K::Move:
                due_.push_back({f, SDL_MOUSEMOTION, ev.point, false});
                break;
            case K::TapWorld:
                due_.push_back({f, SDL_MOUSEMOTION, ev.point, true});
                due_.push_back({f, SDL_MOUSEBUTTONDOWN, ev.point, true});
                due_.push_back({f + 1, SDL_MOUSEBUTTONUP, ev.point, true});
                break;
            default:
                ADD_FAILURE() << "solution line " << ev.line << " is not a pointer line";
            }
        }
        std::stable_sort(due_.begin(), due_.end(), [](const Due& a, const Due& b) { return a.frame < b.frame; });
    }
    // True once the window has the size.
    bool Resize(int w, int h) {
        SDL_SetWindowSize(window->window(), w, h);
        const bool sized = game.Until(
            [&] {
                int cw = 0, ch = 0;
                SDL_GetWindowSize(window->window(), &cw, &ch);
                return cw == w && ch == h;
            },
            300);
        game.Frames(5);
        return sized;
    }

    GameProcess game;
    engine::WindowBackend* window;
    std::unique_ptr<Mouse> mouse;

private:
    // The mouse events due in the coming frame go into SDL's queue, which that frame reads.
    void PushDue() {
        while (!due_.empty() && due_.front().frame <= game.frame() + 1) {
            Due d = due_.front();
            due_.pop_front();
            if (d.world) {
                engine::Camera* cam = engine::Camera::main();
                if (!cam) continue;
                engine::Vec3 s = cam->WorldToScreenPoint({d.point.x, d.point.y, 0});
                d.point = {s.x, s.y};
            }
            mouse->Push(d.type, d.point);
        }
    }
    std::deque<Due> due_;
};

// What runs inside the virtual X server.
void ClickThroughInside() {
    const int buildFrame = PlayModeBuildFrame(1);
    ASSERT_GT(buildFrame, 0);
    RunDir dir;
    WindowGame w(dir.path() / "data", dir.path() / "events.jsonl");
    ASSERT_TRUE(w.window) << "a real window";
    ASSERT_TRUE(w.game.Await("window opened", 3000, "window", "AccountLogin")) << w.game.Describe();
    w.game.Frames(5);
    w.Click({kGuestX, kGuestY});
    ASSERT_TRUE(w.game.Await("home shown", 3000)) << w.game.Describe();
    w.Wait(1.0); // the pages settle

    // Landscape: the portrait picture stands between bars; the clicks must find it there.
    ASSERT_TRUE(w.Resize(800, 600));
    engine::GameObject* pages = engine::GameObject::FindByPath("Canvas/Home/Pages");
    ASSERT_TRUE(pages && !pages->children().empty());
    ASSERT_TRUE(w.ClickOn(pages->children()[0]->Find("Chbtn1")));
    std::optional<nlohmann::json> loaded = w.game.Await("chapter loaded", 1200);
    ASSERT_TRUE(loaded) << "chapter 1's button\n" << w.game.Describe();
    EXPECT_EQ(loaded->value("chapter", 0), 1);
    w.PlaySolution(ReadFile(SolutionOf(1)), loaded->value("frame", int64_t{0}) - buildFrame);
    std::optional<nlohmann::json> won = w.game.Await("won", 3000);
    ASSERT_TRUE(won) << "the recorded solution by mouse\n" << w.game.Describe();
    ASSERT_TRUE(w.game.Await("window shown", 3000, "window", "UISucess"));

    ASSERT_TRUE(w.Resize(450, 800));
    w.Wait(4.0); // the success window's animations
    engine::GameObject* next = FindNamed(FindNamed(engine::GameObject::FindByPath("Canvas"), "UISucess"), "btnNext");
    ASSERT_TRUE(next);
    auto button = next->GetComponent<engine::Button>();
    ASSERT_TRUE(button && button->interactable()) << "next is enabled after the animations";
    ASSERT_TRUE(w.ClickOn(next));
    loaded = w.game.Await("chapter loaded", 1200);
    ASSERT_TRUE(loaded) << "next\n" << w.game.Describe();
    EXPECT_EQ(loaded->value("chapter", 0), 2);
}

TEST(WindowClickThrough, HomeChapterWinNextByMouseInARealWindowWithAResize) {
    if (std::getenv(kInside)) {
        ClickThroughInside();
        return;
    }
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_FAIL() << "no xvfb-run (scripts/install-deps.sh)";
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    ASSERT_FALSE(ec);
    const std::string name = std::string(testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) +
                             "." + testing::UnitTest::GetInstance()->current_test_info()->name();
    GameRun inside = RunUnderXvfb(std::string("env ") + kInside + "=1 " + self.string() + " --gtest_filter=" + name,
                                  fs::path());
    EXPECT_EQ(inside.code, 0) << inside.output;
    EXPECT_NE(inside.output.find("[  PASSED  ] 1 test"), std::string::npos) << inside.output;
}

} // namespace
} // namespace playtest
