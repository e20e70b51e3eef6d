/*
 * Checks image-sequence animations from loading to destruction, using a real bundle written to a
 * temporary folder. CreateAnima or Load asks the resource loader for a folder's pictures, which
 * arrive on a later frame; Play then shows them one per interval, the duration divided by their
 * number. The fixture runs application frames on the virtual clock and reads the width of the
 * shown picture to tell which one is up. A run that reaches its last picture calls the end
 * callback, and a looping one starts over.
 */
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/bundle/BundleWriter.h"
#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/io/FileIO.h"
#include "engine/io/Paths.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/web/WebSystem.h"
#include "src/libCommon/MySeqanima.h"
#include "src/resmgr/ResConfig.h"
#include "src/resmgr/ResManager.h"

namespace fs = std::filesystem;
using engine::Ref;
using libCommon::MySeqanima;

namespace {

// Image folders in a packaged bundle 2_multiple_0.ab, read by the real resource loader:
// "multiple/bao1" holds four pictures whose widths 10, 11, 12, 13 tell them apart.
struct Seqanima : ::testing::Test {
    Seqanima() {
        engine::Clock::UseVirtual(true);
        engine::Clock::Reset();
        previous = engine::Log::SetSink([this](engine::LogLevel level, const std::string& msg) {
            if (level == engine::LogLevel::Error) errors.push_back(msg);
        });
        // The process id and the test name keep tests that run at the same time out of each
        // other's files.
        root = fs::temp_directory_path() / ("bp_seqanima_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "data");
        engine::BundleWriter bundle;
        // The number in the file name sets the order, and the width of 10 + i lets a test read
        // that order back from the screen.
        for (int i = 0; i < 4; ++i)
            bundle.Add("assets/resfile/image/multiple/bao1/bao1_" + std::to_string(i) + ".png", Png(10 + i));
        bundle.Add("assets/resfile/image/multiple/door/door_0.png", Png(30));
        EXPECT_TRUE(bundle.WriteFile((root / "pkg" / "BundelRes" / "2_multiple_0.ab").string()));
        engine::Paths::SetPackagedFolder((root / "pkg").string());
        engine::Paths::SetDataFolder((root / "data").string());
        resmgr::ResConfig::_bIsLoaclMode = false;
        app.AddSystem(std::make_shared<engine::WebSystem>(5));
        resmgr::ResManager::Instance(); // the loader the animations read their folders through
        parent = engine::GameObject::Create("parent");
    }
    ~Seqanima() override {
        // The sink installed by the constructor writes into this fixture's error list, so it has
        // to be replaced before the members are destroyed.
        engine::Log::SetSink(previous);
        engine::Paths::Reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Makes a picture of the given width and returns it as PNG bytes. It goes through a file
    // because the image is saved to a path; the file is removed again so that the next call can
    // reuse the name. If it cannot be read back, the result is empty.
    std::vector<uint8_t> Png(int width) {
        auto tex = engine::Texture::CreateSolid(width, 8, {1, 0, 0, 1});
        const fs::path file = root / "frame.png";
        EXPECT_EQ(IMG_SavePNG(tex->surface(), file.string().c_str()), 0);
        auto bytes = engine::FileIO::ReadAllBytes(file.string());
        fs::remove(file);
        return bytes ? *bytes : std::vector<uint8_t>{};
    }

    // CreateAnima with a load, run until it reports loaded.
    Ref<MySeqanima> Loaded(const std::string& name, float dur, bool loop, engine::GameObject* obj = nullptr) {
        bool loaded = false;
        Ref<MySeqanima> a = MySeqanima::CreateAnima(
            name, [&](MySeqanima*) { loaded = true; }, dur, loop, obj, &parent->transform());
        // The pictures come in over several frames, so this waits up to 300 of them, or 5 seconds
        // of virtual time, before the test is failed.
        for (int i = 0; i < 300 && !loaded; ++i)
            app.Frame();
        EXPECT_TRUE(loaded) << name;
        return a;
    }

    // Width of the shown picture; 0 when none is shown.
    static int Shown(MySeqanima& a) {
        auto* sr = a.renderer();
        return sr && sr->sprite() ? sr->sprite()->texture()->width() : 0;
    }

    // Runs `frames` frames and lists (frame, width) each time the shown picture changes.
    static std::vector<std::pair<int, int>> Watch(engine::Application& app, MySeqanima& a, int frames) {
        std::vector<std::pair<int, int>> changes;
        int last = Shown(a);
        for (int f = 1; f <= frames; ++f) {
            app.Frame();
            // Updates last while recording the change, so a picture that stays up is listed once,
            // with the frame it appeared in. A cleared picture would be listed as width 0.
            if (Shown(a) != last) changes.emplace_back(f, last = Shown(a));
        }
        return changes;
    }

    engine::Log::Sink previous;
    std::vector<std::string> errors;
    engine::Application app;
    fs::path root;
    Ref<engine::GameObject> parent;
};

TEST_F(Seqanima, FourImagesOverOneSecondShowOneEveryQuarterSecond) {
    Ref<MySeqanima> a = Loaded("multiple/bao1", 1.0f, false);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->count(), 4);
    EXPECT_EQ(Shown(*a), 0) << "nothing shows before Play";
    int ends = 0;
    ASSERT_TRUE(a->Play([&](MySeqanima* m) {
        ++ends;
        EXPECT_EQ(m, a.Get());
    }));
    // Four pictures in 1 s make an interval of 0.25 s, or 15 frames. The first comes one interval
    // after Play, not at once, so the last is up near frame 60 and the other frames show that
    // nothing follows.
    auto changes = Watch(app, *a, 120);
    ASSERT_EQ(changes.size(), 4u);
    int previousFrame = 0;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(changes[i].second, 10 + i) << "the folder's order";
        EXPECT_NEAR(changes[i].first - previousFrame, 15, 1)
            << "a quarter second apart, the first one after Play";
        previousFrame = changes[i].first;
    }
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(a->isPlaying());
    EXPECT_EQ(Shown(*a), 13) << "the last image stays after the run";
    EXPECT_TRUE(errors.empty());
}

TEST_F(Seqanima, ALoopingAnimationStartsAgainAfterEachRun) {
    Ref<MySeqanima> a = Loaded("multiple/bao1", 1.0f, true);
    int ends = 0;
    ASSERT_TRUE(a->Play([&](MySeqanima*) { ++ends; }));
    // Float time sums make a step 15 or 16 frames; two runs and a bit fit in 160.
    auto changes = Watch(app, *a, 160);
    // Even at 16 frames a step the ninth change comes by frame 144, inside the 160 watched.
    ASSERT_GE(changes.size(), 9u);
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(changes[i].second, 10 + static_cast<int>(i % 4)) << i;
    EXPECT_NEAR(changes[4].first - changes[3].first, 15, 1) << "the next run begins one interval later";
    // Runs end with changes 4 and 8. A third end would need change 12, at frame 180 or so.
    EXPECT_EQ(ends, 2);
    EXPECT_TRUE(a->isPlaying());
}

TEST_F(Seqanima, PlayDuringARunIsRefusedAndAfterStopAccepted) {
    Ref<MySeqanima> a = Loaded("multiple/bao1", 1.0f, false);
    int ends = 0;
    ASSERT_TRUE(a->Play([&](MySeqanima*) { ++ends; }));
    EXPECT_FALSE(a->Play(nullptr));
    // Long enough for the first picture, at about frame 15, but not for the second, so the run is
    // still going when Play is tried again.
    auto changes = Watch(app, *a, 20);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_FALSE(a->Play(nullptr)) << "still running";
    a->Stop();
    EXPECT_FALSE(a->isPlaying());
    EXPECT_EQ(Shown(*a), 0) << "Stop clears the image";
    // More than a full run of 60 frames: had Stop left the run going, its end would be reported
    // here.
    Watch(app, *a, 90);
    EXPECT_EQ(ends, 0) << "a stopped run does not report its end";
    ASSERT_TRUE(a->Play([&](MySeqanima*) { ++ends; }));
    changes = Watch(app, *a, 90);
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_EQ(changes.front().second, 10) << "a new run starts from the first image";
    EXPECT_EQ(ends, 1);
}

TEST_F(Seqanima, PlayBeforeTheImagesHaveArrivedIsRefused) {
    // Without a finish callback CreateAnima starts no load, so the object exists but has no
    // pictures, and Play refuses.
    Ref<MySeqanima> a = MySeqanima::CreateAnima("multiple/bao1", nullptr, 1.0f, false, nullptr, nullptr);
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->isLoaded) << "no onFinish: not loaded";
    EXPECT_FALSE(a->Play(nullptr));
    bool loaded = false;
    // Mind the argument order: Load takes the loop flag before the duration, CreateAnima the other
    // way round.
    a->Load(
        "multiple/bao1", [&](MySeqanima*) { loaded = true; }, false, 1.0f);
    EXPECT_FALSE(a->Play(nullptr)) << "the images arrive on a later frame";
    for (int i = 0; i < 300 && !loaded; ++i)
        app.Frame();
    EXPECT_TRUE(a->Play(nullptr));
}

TEST_F(Seqanima, AFolderWithoutImagesLoadsAndPlaysNothing) {
    struct Case {
        const char* what;
        const char* folder;
    };
    // The first folder is missing from a bundle that exists, the second has no bundle at all. Both
    // still report loaded, with zero pictures, so a caller waiting for the callback is not left
    // hanging.
    for (const Case& c :
         {Case{"no image in the folder", "multiple/none"}, Case{"no such bundle", "nothing/here"}}) {
        Ref<MySeqanima> a = Loaded(c.folder, 1.0f, true);
        ASSERT_TRUE(a) << c.what;
        EXPECT_TRUE(a->isLoaded) << c.what;
        EXPECT_EQ(a->count(), 0) << c.what;
        int ends = 0;
        // Play accepts but starts no run: with no pictures there is no interval to divide the
        // duration into, no end to report, and even the looping flag has no effect.
        EXPECT_TRUE(a->Play([&](MySeqanima*) { ++ends; })) << c.what;
        EXPECT_TRUE(Watch(app, *a, 120).empty()) << c.what;
        EXPECT_EQ(Shown(*a), 0) << c.what;
        EXPECT_EQ(ends, 0) << c.what;
        EXPECT_TRUE(a->Play(nullptr)) << c.what << ": nothing is ever in progress";
    }
}

TEST_F(Seqanima, TheHostIsNamedAfterTheFolderAndGoesWithTheAnimation) {
    struct Case {
        std::string name;
        std::string folder; // backslashes read as "/"
        std::string host;
    };
    // The host takes the part after the last slash, once backslashes are turned round:
    // "multiple\bao1" gives "bao1". A name without a slash is used whole, and so is "/bao1", where
    // the slash is the first character.
    for (const Case& c :
         {Case{"multiple\\bao1", "multiple/bao1", "bao1"}, Case{"multiple/door", "multiple/door", "door"},
          Case{"bao1", "bao1", "bao1"}, Case{"/bao1", "/bao1", "/bao1"}}) {
        Ref<MySeqanima> a = Loaded(c.name, 0.5f, false);
        ASSERT_TRUE(a) << c.name;
        // A second Ref is kept for the host, to see that the object goes as well as the component
        // on it.
        Ref<engine::GameObject> host = engine::RefTo(a->gameObject());
        EXPECT_EQ(host->name(), c.host) << c.name;
        EXPECT_EQ(host->parent(), parent.Get()) << c.name;
        EXPECT_EQ(a->folder(), c.folder) << c.name;
        a->Destroy();
        // Destruction takes effect at the end of a frame, so one must pass before the Refs turn
        // false.
        app.Frame();
        EXPECT_FALSE(a) << c.name;
        EXPECT_FALSE(host) << c.name << ": the animation owns the object it made";
    }
    // A given host is used as it is, moved under the parent, and is owned just the same.
    Ref<engine::GameObject> door = engine::GameObject::Create("Door");
    Ref<MySeqanima> a = Loaded("multiple/door", 1.5f, true, door.Get());
    EXPECT_EQ(a->gameObject(), door.Get());
    EXPECT_EQ(door->parent(), parent.Get());
    // True for a host passed in as well, which is why destroying the animation below takes the
    // door with it. A caller that wants to keep its object must not hand it over.
    EXPECT_TRUE(a->_bIsNewObject);
    // Started so that Destroy comes in the middle of a looping run.
    ASSERT_TRUE(a->Play(nullptr));
    a->Destroy();
    app.Frame();
    EXPECT_FALSE(door);
}

TEST_F(Seqanima, ImagesArrivingAfterTheAnimationHasGoneAreDropped) {
    bool called = false;
    Ref<MySeqanima> a = MySeqanima::CreateAnima(
        "multiple/bao1", [&](MySeqanima*) { called = true; }, 1.0f, false, nullptr, &parent->transform());
    // No frame has run since the load was requested, so the pictures are still on their way when
    // the animation goes.
    a->Destroy();
    for (int i = 0; i < 60; ++i)
        app.Frame();
    EXPECT_FALSE(called);
    // The host was made under parent, so an empty child list shows that it went too and that the
    // late pictures did not bring anything back.
    EXPECT_TRUE(parent->children().empty());
}

} // namespace
