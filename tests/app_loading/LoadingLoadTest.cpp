/*
 * Runs Loading::Load end to end against the content the build has packaged. The fixture points the
 * engine at that content and at a scratch data folder of its own, then fills the mapping tables,
 * because the resource manager looks names up there. Each test starts a load, runs frames until
 * the callback hands a screen over, and then either drives that screen through its run with
 * addEvent, Init and addStep or checks that none came. The virtual clock and the error list come
 * from the harness, so waits are counted in frames.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "LoadingHarness.h"
#include "engine/anim/Animation.h"
#include "engine/io/FileIO.h"
#include "engine/io/Paths.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Image.h"
#include "engine/web/WebSystem.h"
#include "src/resmgr/ResConfig.h"
#include "src/resmgr/ResHelpper.h"
#include "src/resmgr/ResManager.h"

using engine::Ref;

namespace {

// The packaged content of this build tree, read through the real resource manager and loader
// with the name-mapping file already in its tables (as after the start-up update).
struct PackagedContent : LoadingHarness, ::testing::Test {
    PackagedContent() {
        // Process id and test name together keep tests that run side by side in separate folders.
        dataDir = std::filesystem::temp_directory_path() /
                  ("bp_loading_" + std::to_string(getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
        engine::Paths::SetPackagedFolder(std::string(BP_BUILD_DIR) + "/StreamingAssets");
        engine::Paths::SetDataFolder(dataDir.string());
        resmgr::ResConfig::_bIsLoaclMode = false;
        app.AddSystem(std::make_shared<engine::WebSystem>(5));
        mgr = resmgr::ResManager::Instance();
        auto text = engine::FileIO::ReadAllText(resmgr::ResConfig::_streamPath() + "/NameMapping.txt");
        // A non-fatal failure, since a constructor cannot use the ASSERT macros; the test body
        // still runs and is reported as failed.
        if (!text) ADD_FAILURE() << "no packaged NameMapping.txt: build content_package";
        else resmgr::ResHelpper::ParseMappingFile(*text, *mgr->mappingTables());
    }
    ~PackagedContent() override {
        engine::Paths::Reset();
        // With an error code remove_all reports trouble instead of throwing, which a destructor
        // must not do.
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }

    // Loading.Load under `parent`; the screen it hands over, once it has.
    Ref<Loading> LoadScreen(const std::string& name, engine::Transform* parent) {
        Ref<Loading> got;
        int calls = 0;
        Loading::Load(parent, [&](Ref<Loading> lo) {
            got = lo;
            ++calls;
        }, name);
        // The condition is tested before the first frame, so a callback made inside Load costs no
        // frames; otherwise the wait ends after 600.
        FramesUntil([&] { return calls > 0; });
        // Five more frames give a wrong second callback time to show. No callback at all passes
        // the check below and returns an empty Ref, which the caller has to assert on.
        Frames(5);
        EXPECT_LE(calls, 1);
        return got;
    }

    std::filesystem::path dataDir;
    resmgr::ResManager* mgr = nullptr;
};

// Null stands for both a missing child and a child without an Image, so one check at the caller
// covers both.
engine::Image* ImageAt(Loading& lo, const std::string& path) {
    engine::GameObject* go = lo.gameObject()->Find(path);
    return go ? go->GetComponent<engine::Image>().Get() : nullptr;
}

TEST_F(PackagedContent, TheLoadingTemplateArrivesCompleteAndRunsToTheEnd) {
    Ref<Loading> lo = LoadScreen("himg/Loading", &canvas->transform());
    ASSERT_TRUE(lo);
    // The streamed message is evaluated only on failure, so front() is not called on an empty
    // list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(lo->Loader, mgr->Loader);
    EXPECT_EQ(lo->gameObject()->parent(), canvas.Get());

    struct Picture {
        const char* child;
        int width, height;
    };
    for (const Picture& p : {Picture{"bk", 1080, 1920}, Picture{"ProgBk", 840, 100}, Picture{"Prog", 800, 60}}) {
        engine::Image* img = ImageAt(*lo, p.child);
        ASSERT_NE(img, nullptr) << p.child;
        ASSERT_TRUE(img->sprite()) << p.child;
        EXPECT_EQ(img->sprite()->texture()->width(), p.width) << p.child;
        EXPECT_EQ(img->sprite()->texture()->height(), p.height) << p.child;
    }
    engine::Image* bar = ImageAt(*lo, "Prog");
    EXPECT_EQ(bar->type(), engine::Image::Type::Filled);
    EXPECT_EQ(bar->fillMethod(), engine::Image::FillMethod::Horizontal);
    EXPECT_EQ(bar->fillOrigin(), 0);
    auto anim = lo->gameObject()->GetComponent<engine::Animation>();
    ASSERT_TRUE(anim);
    EXPECT_FALSE(anim->isPlaying()) << "the hiding clip waits for the end of the run";
    ASSERT_TRUE(anim->clip());
    EXPECT_LE(anim->clip()->length(), 0.9f) << "the slide is over before the screen switches off";

    std::vector<int> codes;
    Loading* stepOwner = nullptr;
    // The step is counted but only stores its screen, so the test decides when it completes.
    lo->addEvent(5, [&](Loading* l) { stepOwner = l; }, true);
    lo->Init(20, [&](int code) { codes.push_back(code); });
    // Five frames beyond the 20-frame run: the bar is full, yet code 0 is held back by the open
    // step.
    Frames(25);
    ASSERT_EQ(stepOwner, lo.Get());
    EXPECT_TRUE(codes.empty());
    EXPECT_EQ(bar->fillAmount(), 1.0f);
    // The last completion after the run starts the hiding within this call, so code 0 is there
    // without another frame.
    stepOwner->addStep();
    EXPECT_EQ(codes, std::vector<int>{0});
    FramesUntil([&] { return codes.size() == 2; }, 120);
    EXPECT_EQ(codes, (std::vector<int>{0, 1}));
    EXPECT_FALSE(lo->gameObject()->activeSelf());
    EXPECT_GT(lo->gameObject()->transform().localPosition().y, 2999.0f) << "slid off the top";
}

TEST_F(PackagedContent, AMissingTemplateGivesAPlainScreenThatStillRuns) {
    Ref<Loading> lo = LoadScreen("himg/NoSuchScreen", &canvas->transform());
    ASSERT_TRUE(lo);
    EXPECT_TRUE(Logged("loading screen template is missing"));
    EXPECT_EQ(lo->Loader, mgr->Loader);
    engine::Image* bar = ImageAt(*lo, "Prog");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->type(), engine::Image::Type::Filled);
    std::vector<int> codes;
    lo->Init(20, [&](int code) { codes.push_back(code); });
    // The run takes 20 frames and the hiding about 54, so 200 leave ample room.
    FramesUntil([&] { return codes.size() == 2; }, 200);
    EXPECT_EQ(codes, (std::vector<int>{0, 1}));
    EXPECT_FALSE(lo->gameObject()->activeSelf());
}

TEST_F(PackagedContent, NothingIsHandedOverWhenTheParentGoesFirst) {
    Ref<engine::GameObject> parent = engine::RectTransform::CreateUIObject("panel", &canvas->transform());
    int calls = 0;
    Loading::Load(&parent->transform(), [&](Ref<Loading>) { ++calls; }, "himg/Loading");
    // No frame has run since Load, so the parent goes while the load is still pending; the 120
    // frames after it would bring any late callback.
    engine::Destroy(parent.Get());
    Frames(120);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(canvas->Find("panel"), nullptr);
    // A screen built in spite of the lost parent would turn up here.
    EXPECT_EQ(engine::GameObject::FindActiveByName("Loading"), nullptr);
}

} // namespace
