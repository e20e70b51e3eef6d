/*
 * Feeds pointer and key input to an InputSystem, from a parsed script or from SDL's event queue,
 * and checks what game code reads from Input. Rig joins a virtual clock, an application, the input
 * system and a Probe, which notes the state once per Update together with the frame number. A test
 * sets a script or pushes events, runs frames and then looks up the entry for a given frame. Down
 * and up last for one frame, while held and the position stay until a later event changes them.
 * The parser tests read the script's events directly, with no frames run.
 */
#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Application.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"

using namespace engine;

namespace {
// What the game sees of the pointer and of Escape in each frame's Update.
struct Seen {
    int64_t frame;
    bool down, held, up;
    Vec2 position;
    bool escDown, escHeld, escUp;
    // Compares every member, floats exactly, so expected positions have to be exact results and
    // not approximations.
    bool operator==(const Seen&) const = default;
};

struct Probe : Behaviour {
    BP_TYPE_NAME("InputProbe")
    void Update() override {
        Vec3 p = Input::mousePosition();
        // Input is read inside Update because the down and up flags are gone one frame later.
        seen.push_back({Time::frameCount(), Input::GetMouseButtonDown(0), Input::GetMouseButton(0),
                        Input::GetMouseButtonUp(0), Vec2(p.x, p.y), Input::GetKeyDown(KeyCode::Escape),
                        Input::GetKey(KeyCode::Escape), Input::GetKeyUp(KeyCode::Escape)});
    }
    std::vector<Seen> seen;
};

// A headless application with an input system and a probe object.
struct Rig {
    Rig() {
        Clock::UseVirtual(true);
        Clock::Reset();
        previous = Log::SetSink([this](LogLevel level, const std::string& msg) {
            if (level == LogLevel::Error) errors.push_back(msg);
        });
        input = std::make_shared<InputSystem>();
        app.AddSystem(input);
        probe = GameObject::Create("probe")->AddComponent<Probe>();
    }
    ~Rig() { Log::SetSink(previous); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            app.Frame();
    }
    bool Logged(const std::string& part) const {
        for (auto& e : errors)
            if (e.find(part) != std::string::npos) return true;
        return false;
    }
    // Looks up by frame number, not by index. The result refers into probe->seen, where the next
    // Update may reallocate, so it should be used before more frames run.
    const Seen& At(int64_t frame) const {
        for (auto& s : probe->seen)
            if (s.frame == frame) return s;
        // A missing frame fails the test but still yields a zeroed entry, so the caller's
        // comparison can go on.
        static Seen none{};
        ADD_FAILURE() << "no frame " << frame;
        return none;
    }
    Log::Sink previous;
    std::vector<std::string> errors;
    Application app;
    std::shared_ptr<InputSystem> input;
    Ref<Probe> probe;
};
} // namespace

TEST(Input, PressHeldReleaseOverFrames) {
    Rig r;
    r.input->SetScript(InputScript::Parse("2 press 100 200\n3 move 105 205\n5 release 110 210\n"));
    r.Frames(6);
    // Frame 4 has no script line: held and the position carry over. In frame 5 up is set and held
    // is already false.
    const Seen expected[] = {
        {1, false, false, false, {0, 0}, false, false, false},
        {2, true, true, false, {100, 200}, false, false, false},
        {3, false, true, false, {105, 205}, false, false, false},
        {4, false, true, false, {105, 205}, false, false, false},
        {5, false, false, true, {110, 210}, false, false, false},
        {6, false, false, false, {110, 210}, false, false, false},
    };
    for (const Seen& e : expected)
        EXPECT_EQ(r.At(e.frame), e) << "frame " << e.frame;
    EXPECT_TRUE(r.input->scriptDone());
    // y is measured from the other end of a height of 1920: 210 from the top is 1710 from the
    // bottom.
    EXPECT_EQ(Input::mousePositionBottomLeft(), Vec3(110, 1920 - 210, 0));
    EXPECT_TRUE(r.errors.empty());
}

TEST(Input, QuickTapAndPastFramesAndDoublePress) {
    Rig r;
    // Frame 0 never runs (the first frame is 1): its line applies at once in frame 1.
    r.input->SetScript(
        InputScript::Parse("0 press 1 1\n0 release 2 2\n3 press 5 5\n3 press 6 6\n4 release 7 7\n"));
    r.Frames(4);
    // Both lines apply in frame 1, in script order: down and up are both set, held ends false and
    // the position is that of the release.
    EXPECT_EQ(r.At(1), (Seen{1, true, false, true, {2, 2}, false, false, false}))
        << "down and up in one frame";
    EXPECT_EQ(r.At(3), (Seen{3, true, true, false, {6, 6}, false, false, false}))
        << "a second press only moves";
    EXPECT_EQ(r.At(4), (Seen{4, false, false, true, {7, 7}, false, false, false}));
    EXPECT_FALSE(Input::GetMouseButton(1));
    EXPECT_FALSE(Input::GetMouseButtonDown(7));
}

TEST(Input, ScriptedKeysLastOneFrame) {
    Rig r;
    // A key line presses in its own frame and releases in the next, with no line for the release.
    r.input->SetScript(InputScript::Parse("2 key escape\n2 key lctrl\n"));
    r.Frames(1);
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
    r.Frames(1);
    EXPECT_EQ(r.At(2), (Seen{2, false, false, false, {0, 0}, true, true, false}));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::LeftControl));
    EXPECT_FALSE(r.input->scriptDone()) << "the key releases are still due";
    r.Frames(1);
    EXPECT_EQ(r.At(3), (Seen{3, false, false, false, {0, 0}, false, false, true}));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::LeftControl));
    EXPECT_FALSE(Input::GetKey(KeyCode::S));
    EXPECT_TRUE(r.input->scriptDone());
}

TEST(Input, TapWorldGoesThroughTheWorldToScreenConversion) {
    {
        Rig r;
        // A camera at the origin, 100 pixels per world unit, y up in the world and down on screen.
        r.input->SetWorldToScreen([](Vec2 w) { return Vec2(540 + w.x * 100, 960 - w.y * 100); });
        // x is 540 + 1.5 * 100 = 690 and y is 960 + 2 * 100 = 1160. The tap presses in frame 3 and
        // lifts in frame 4 at the same point.
        r.input->SetScript(InputScript::Parse("3 tapworld 1.5 -2\n"));
        r.Frames(5);
        EXPECT_EQ(r.At(3), (Seen{3, true, true, false, {690, 1160}, false, false, false}));
        EXPECT_EQ(r.At(4), (Seen{4, false, false, true, {690, 1160}, false, false, false}));
        EXPECT_EQ(r.At(5), (Seen{5, false, false, false, {690, 1160}, false, false, false}));
    }
    Rig bare; // no conversion set: the tap is reported and skipped
    bare.input->SetScript(InputScript::Parse("# a tap\n\n2 tapworld 0 0\n"));
    bare.Frames(3);
    EXPECT_TRUE(bare.Logged("line 3: tapworld needs a world-to-screen conversion"));
    EXPECT_FALSE(bare.At(2).down);
    EXPECT_TRUE(bare.input->scriptDone());
}

TEST(Input, ScreenshotsAfterDrawingAndQuitStopsTheRun) {
    {
        Rig r;
        struct Drawn : System {
            void OnDraw() override { ++draws; }
            int draws = 0;
        };
        auto drawn = std::make_shared<Drawn>();
        r.app.AddSystem(drawn);
        std::vector<std::pair<std::string, int>> shots;
        // Storing the draw count at the time of the call shows whether the shot came before or
        // after the frame's OnDraw: 4 in frame 4 means after. Returning false plays a failed
        // screenshot.
        r.input->SetScreenshotHook([&](const std::string& path) {
            shots.push_back({path, drawn->draws});
            return path != "fail.png";
        });
        r.input->SetScript(InputScript::Parse(
            "4 screenshot out dir/shot 1.png\n6 screenshot fail.png\n7 quit\n9 press 1 1\n"));
        // 100 is only an upper bound; quit in frame 7 stops the run, so the press due in frame 9
        // never applies.
        r.app.Run(100);
        EXPECT_EQ(Time::frameCount(), 7) << "quit ends the run after its frame";
        ASSERT_EQ(shots.size(), 2u);
        EXPECT_EQ(shots[0], (std::pair<std::string, int>{"out dir/shot 1.png", 4}))
            << "taken once frame 4 was drawn";
        EXPECT_TRUE(r.Logged("screenshot 'fail.png' failed"));
    }
    Rig noHook;
    noHook.input->SetScript(InputScript::Parse("1 screenshot a.png\n"));
    noHook.Frames(1);
    EXPECT_TRUE(noHook.Logged("no screenshot facility"));
}

TEST(InputScript, ParsesGoodLinesAndReportsBadOnes) {
    std::vector<std::string> errors;
    auto previous = Log::SetSink([&](LogLevel level, const std::string& msg) {
        if (level == LogLevel::Error) errors.push_back(msg);
    });
    const char* text = "# recorded solution\n"
                       "10 press 540 960   # on the spring\n"
                       "\n"
                       "   \t\n"
                       "12 release 540.5 961\n"
                       "5 move -3 2e2\n"
                       "20 tapworld 1.25 -0.5\n"
                       "21 key S\n"
                       "22 KEY lctrl\n"
                       "30 screenshot shots/end.png\n"
                       "31 quit\n"
                       "x press 1 2\n"    // 12: frame not a number
                       "-1 press 1 2\n"   // 13: negative frame
                       "3 press 1\n"      // 14: missing Y
                       "3 press 1 2 3\n"  // 15: extra number
                       "3 press a b\n"    // 16: not numbers
                       "3 press nan 1\n"  // 17: not finite
                       "3 jump 1 2\n"     // 18: unknown event
                       "3 key space\n"    // 19: unknown key
                       "3 screenshot\n"   // 20: no path
                       "3 quit now\n"     // 21: extra word
                       "3\n"              // 22: no event
                       "3.5 press 1 2\n"; // 23: fractional frame
    InputScript s = InputScript::Parse(text, "level7.input");
    Log::SetSink(previous);

    using K = InputScriptEvent::Kind;
    struct Expect {
        int64_t frame;
        K kind;
        Vec2 point;
        int line;
    };
    const Expect good[] = {
        {5, K::Move, {-3, 200}, 6},
        {10, K::Press, {540, 960}, 2},
        {12, K::Release, {540.5f, 961}, 5},
        {20, K::TapWorld, {1.25f, -0.5f}, 7},
        {21, K::Key, {0, 0}, 8},
        {22, K::Key, {0, 0}, 9},
        {30, K::Screenshot, {0, 0}, 10},
        {31, K::Quit, {0, 0}, 11},
    };
    ASSERT_EQ(s.events().size(), std::size(good));
    for (size_t i = 0; i < std::size(good); ++i) {
        const auto& ev = s.events()[i];
        EXPECT_EQ(ev.frame, good[i].frame) << i;
        EXPECT_EQ(ev.kind, good[i].kind) << i;
        EXPECT_EQ(ev.point, good[i].point) << i;
        EXPECT_EQ(ev.line, good[i].line) << i;
    }
    EXPECT_EQ(s.events()[4].key, KeyCode::S);
    EXPECT_EQ(s.events()[5].key, KeyCode::LeftControl);
    EXPECT_EQ(s.events()[6].path, "shots/end.png");

    EXPECT_EQ(s.badLines(), 12);
    ASSERT_EQ(errors.size(), 12u);
    for (int line = 12; line <= 23; ++line)
        EXPECT_NE(errors[line - 12].find("level7.input:" + std::to_string(line) + ":"), std::string::npos)
            << errors[line - 12];
    EXPECT_NE(errors[7].find("unknown key 'space'"), std::string::npos);
}

TEST(InputScript, MissingFileIsAnEmptyScript) {
    std::vector<std::string> errors;
    auto previous = Log::SetSink([&](LogLevel, const std::string& msg) { errors.push_back(msg); });
    InputScript s = InputScript::LoadFile("/nonexistent/solution.input");
    InputSystem sys;
    EXPECT_FALSE(sys.LoadScript("/nonexistent/solution.input"));
    Log::SetSink(previous);
    EXPECT_FALSE(s.ok());
    EXPECT_TRUE(s.events().empty());
    // With nothing to play the script counts as done, so a run that waits for its end does not
    // wait forever.
    EXPECT_TRUE(sys.scriptDone());
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("/nonexistent/solution.input"), std::string::npos);
}

TEST(InputSystem, SdlEventsFeedTheSameState) {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    {
        Rig r;
        r.input->SetWindowToReference([](Vec2 p) { return p * 2.0f; }); // a 540 × 960 window
        std::vector<Uint32> heard;
        r.input->AddEventListener([&](const SDL_Event& e) { heard.push_back(e.type); });
        // Takes the event by value because SDL_PushEvent wants a pointer to a non-const event; SDL
        // queues a copy, so e can be reused at once.
        auto push = [](SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); };
        // Drops whatever starting SDL may have put in the queue; it would otherwise be counted in
        // heard.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = 270;
        e.button.y = 480;
        push(e);
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.sym = SDLK_LCTRL;
        push(key);
        r.Frames(1);
        EXPECT_EQ(r.At(1), (Seen{1, true, true, false, {540, 960}, false, false, false}));
        EXPECT_TRUE(Input::GetKeyDown(KeyCode::LeftControl));
        EXPECT_EQ(heard.size(), 2u);

        // A mouse event that SDL made from a touch is ignored; a repeated key is not a new press.
        e.type = SDL_MOUSEBUTTONUP;
        // If this lift were taken, held would be false in frame 2.
        e.button.which = SDL_TOUCH_MOUSEID;
        push(e);
        key.key.repeat = 1;
        push(key);
        e.type = SDL_MOUSEMOTION;
        // motion and button share the storage of the SDL_Event union, so clearing motion wipes the
        // touch id set above. It wipes type too, which is why type is set again.
        e.motion = {};
        e.motion.type = SDL_MOUSEMOTION;
        e.motion.x = 300;
        e.motion.y = 400;
        push(e);
        r.Frames(1);
        EXPECT_EQ(r.At(2), (Seen{2, false, true, false, {600, 800}, false, false, false}));
        EXPECT_FALSE(Input::GetKeyDown(KeyCode::LeftControl));
        EXPECT_TRUE(Input::GetKey(KeyCode::LeftControl));

        e = {};
        e.type = SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = 300;
        e.button.y = 400;
        push(e);
        SDL_Event back{};
        back.type = SDL_KEYDOWN;
        back.key.keysym.sym = SDLK_AC_BACK; // the Android back key is Escape
        push(back);
        r.Frames(1);
        EXPECT_TRUE(r.At(3).up);
        EXPECT_TRUE(r.At(3).escDown);

        // Fingers: the first is the pointer (0–1 over the screen without a window), others are not.
        SDL_Event f{};
        // Finger coordinates are fractions: 0.25 of 1080 is 270 and 0.5 of 1920 is 960. They do
        // not pass through the doubling set for the window.
        f.type = SDL_FINGERDOWN;
        f.tfinger.fingerId = 7;
        f.tfinger.x = 0.25f;
        f.tfinger.y = 0.5f;
        push(f);
        SDL_Event f2 = f;
        f2.tfinger.fingerId = 8;
        f2.tfinger.x = 0.9f;
        push(f2);
        f2.type = SDL_FINGERUP;
        push(f2);
        r.Frames(1);
        EXPECT_EQ(r.At(4).position, Vec2(270, 960));
        EXPECT_TRUE(r.At(4).down);
        EXPECT_TRUE(r.At(4).held) << "the second finger's lift is not the pointer's";
        f.type = SDL_FINGERUP;
        f.tfinger.x = 0.5f;
        push(f);
        r.Frames(1);
        EXPECT_TRUE(r.At(5).up);
        EXPECT_EQ(r.At(5).position, Vec2(540, 960));

        // Losing the focus lets go of what is held; closing the window quits.
        key = {};
        // key was cleared first: it still carried the repeat flag, which marks an event as no new
        // press.
        key.type = SDL_KEYDOWN;
        key.key.keysym.sym = SDLK_s;
        push(key);
        r.Frames(1);
        EXPECT_TRUE(Input::GetKey(KeyCode::S));
        SDL_Event w{};
        w.type = SDL_WINDOWEVENT;
        w.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        // Left Control has been down since frame 1 with no release, so losing the focus has to let
        // go of both keys.
        push(w);
        r.Frames(1);
        EXPECT_FALSE(Input::GetKey(KeyCode::S));
        EXPECT_FALSE(Input::GetKey(KeyCode::LeftControl));
        EXPECT_FALSE(r.app.quitRequested());
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        push(quit);
        r.Frames(1);
        EXPECT_TRUE(r.app.quitRequested());
    }
    SDL_Quit();
}
