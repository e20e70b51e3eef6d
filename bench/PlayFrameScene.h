/*
 * Builds a play scene in the PlayFrameScene constructor and measures what showing something over
 * it costs per frame. The constructor runs in a fixed order: throwaway folders and the content
 * path first, then the runtime and resource manager, then the camera, canvas and application
 * object, and last the chapter and windows, which need all of those. PrintFrameRatio takes that
 * finished scene, times it plain and with the caller's addition in turns, and prints the median
 * ratio against 1.3. The scene's ok flag links the two: while it is false no round runs and the
 * figure prints as nan and FAIL.
 */
#pragma once
// A drawn play-scene frame for the frame-ratio benchmarks: a generated board of 50 resting pieces
// loaded through the real Chapter and templates from content/ (local mode), the window manager
// with its windows from their real templates, drawn headless (software rendering into the
// 1080 × 1920 offscreen picture).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/io/Paths.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/runtime/Runtime.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"
#include "src/app/BaseApp.h"
#include "src/level/BaseObject.h"
#include "src/level/Chapter.h"
#include "src/level/RegisterLevelComponents.h"
#include "src/level_records/enObjType.h"
#include "src/libCommon/DelayEvent.h"
#include "src/libCommon/MyTween.h"
#include "src/objects/RegisterObjectComponents.h"
#include "src/progress/GameData.h"
#include "src/resmgr/ConfigTables.h"
#include "src/resmgr/ResConfig.h"
#include "src/resmgr/ResManager.h"
#include "src/ui/IGameFlow.h"
#include "src/ui/RegisterWindowComponents.h"
#include "src/ui/UIMgr.h"
#include "src/ui/UISucess.h"

namespace bench {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Must equal what MakeBoard adds, 5 rows of 2 land and 8 standing pieces: the scene counts as ok
// only when the chapter holds exactly this many.
constexpr int kPieces = 50;

// A non-empty BP_SOURCE_DIR wins and is returned unchecked. Otherwise the folders above the
// executable are tried, nearest first, and the last resort is two levels up from this source
// file's compiled-in path.
inline fs::path SourceDir() {
    if (const char* env = std::getenv("BP_SOURCE_DIR"); env && *env) return env;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    for (fs::path p = exe.parent_path(); !ec && !p.empty(); p = p.parent_path()) {
        if (fs::is_directory(p / "content/resfile/prefabs")) return p;
        // The parent of the root path is the root itself, so without this break the walk would
        // never end.
        if (p == p.root_path()) break;
    }
    return fs::path(__FILE__).parent_path().parent_path();
}

// Serves as the game flow handed to UIMgr::Create. The flow calls do nothing, so the chapter under
// measurement is neither left nor restarted through them. Update has to pump the delayed events
// and tweens each frame.
class PlayFrameApp : public BaseApp, public IGameFlow {
public:
    BP_TYPE_NAME("PlayFrameApp")
    void ToHome() override {}
    void Restart() override {}
    void NextCh() override {}
    void Skip() override {}
    void Update() override {
        libCommon::DelayEvent::Update();
        libCommon::MyTween::Update();
    }
};

// 50 resting pieces: five rows of land with blocks, stones and wood standing on them.
inline std::shared_ptr<ChapterCfg> MakeBoard() {
    auto cfg = std::make_shared<ChapterCfg>();
    cfg->id = 1;
    int n = 0;
    auto add = [&](int type, float x, float y) {
        ChapterData d = BaseObject::initData(type);
        d.szName = "p" + std::to_string(n++);
        d.fXPos = x;
        d.fYPos = y;
        cfg->dataSet.push_back(d);
    };
    // Picked by (row + i) % 3, so each row starts one kind further on: row 0 begins with a block,
    // row 1 with a stone, row 2 with wood, row 3 with a block again.
    const int kinds[] = {EOT_Block, EOT_Stone, EOT_Wood};
    for (int row = 0; row < 5; ++row) {
        const float y = -7.0f + row * 3.2f;
        add(EOT_Land, -2.5f, y);
        add(EOT_Land, 2.5f, y);
        for (int i = 0; i < 8; ++i)
            add(kinds[(row + i) % 3], -4.2f + i * 1.2f, y + 0.6f);
    }
    return cfg;
}

struct PlayFrameScene {
    PlayFrameScene() {
        // Keeps just the first error, which the "no scene" message prints. The sink captures this,
        // so the destructor must take it off again.
        engine::Log::SetSink([this](engine::LogLevel level, const std::string& m) {
            if (level == engine::LogLevel::Error && firstError.empty()) firstError = m;
        });
        // The process id keeps benches running at the same time out of each other's folder;
        // clearing it first drops leftovers of an earlier process that had the same id.
        dataDir = fs::temp_directory_path() / ("bp_playframe_" + std::to_string(::getpid()));
        fs::remove_all(dataDir);
        fs::create_directories(dataDir);
        engine::Paths::SetDataFolder(dataDir.string());
        engine::Prefs::SetFolder(dataDir.string());
        resmgr::ResConfig::SetDataPath((SourceDir() / "content").string());
        engine::RuntimeOptions o;
        o.mode = engine::RenderSystem::Mode::Headless;
        runtime = std::make_unique<engine::Runtime>(o);
        RegisterLevelComponents();
        RegisterObjectComponents();
        RegisterWindowComponents();
        resmgr::RegisterConfigTables();
        bool ready = false;
        resmgr::ResManager::Instance()->Create([&](resmgr::ResLoader*) { ready = true; }, "");
        // The wait is bounded, so a resource manager that never reports cannot hang the bench.
        for (int i = 0; i < 60 && !ready; ++i)
            Frame();

        auto cam = engine::GameObject::Create("Main Camera");
        cam->setTag("MainCamera");
        cam->transform().setPosition({0, 0, -10});
        cam->AddComponent<engine::Camera>()->orthographicSize = 9.6f;
        auto canvas = engine::RectTransform::CreateUIObject("Canvas");
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::CanvasScaler>();
        // The object names matter: CreateUI below is given the path "Canvas/ui".
        auto ui = engine::RectTransform::CreateUIObject("ui", &canvas->transform());
        auto& rect = static_cast<engine::RectTransform&>(ui->transform());
        rect.setAnchors({0, 0}, {1, 1});
        rect.setSizeDelta({0, 0});

        auto appGo = engine::GameObject::Create("GameApp");
        app = appGo->AddComponent<PlayFrameApp>();
        app->Loader = resmgr::ResManager::Instance()->Loader;
        app->resShow = resmgr::ResManager::Instance()->resShow;
        engine::GameObject::Create("Chapter", &appGo->transform())->AddComponent<Chapter>();
        app->RegObj<Chapter>(nullptr);
        GameData* gd = GameData::Instance();
        cfg = MakeBoard();
        std::vector<std::shared_ptr<ChapterCfg>> list{cfg};
        gd->SetChList(&list);
        // The id here and in SetSelChID is the one MakeBoard gives its chapter, so all three must
        // change together.
        gd->ParseChInfo("1:");
        gd->SetSelChID(1);

        bool loaded = false, windows = false;
        app->Get<Chapter>()->Load(cfg, [&] { loaded = true; });
        app->CreateUI<UIMgr>(
            [&](engine::Ref<UIMgr> m) {
                if (m) m->Create([&] { windows = true; }, app.Get());
            },
            nullptr, "Canvas/ui");
        for (int i = 0; i < 600 && !(loaded && windows); ++i)
            Frame();
        win = app->GetUI<UISucess>();
        ok = loaded && windows && win && app->Get<Chapter>()->GetAllObj().size() == kPieces;
        if (!ok) std::fprintf(stderr, "play frame bench: no scene (%s)\n", firstError.c_str());
        for (int i = 0; i < 120; ++i)
            Frame(); // the board settles, every picture has arrived
    }
    ~PlayFrameScene() {
        // The runtime goes first, while the log sink, content path and data folder it was built
        // with are still in place.
        runtime.reset();
        engine::Log::SetSink(nullptr);
        resmgr::ResConfig::SetDataPath("");
        engine::Paths::Reset();
        std::error_code ec;
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        fs::remove_all(dataDir, ec);
    }
    void Frame() { runtime->app().Frame(); }
    // Returns the seconds for the whole run, not per frame; the caller divides.
    double Time(int frames) {
        auto t0 = Clock::now();
        for (int i = 0; i < frames; ++i)
            Frame();
        return std::chrono::duration<double>(Clock::now() - t0).count();
    }

    fs::path dataDir;
    std::string firstError;
    std::unique_ptr<engine::Runtime> runtime;
    engine::Ref<PlayFrameApp> app;
    engine::Ref<UISucess> win;
    std::shared_ptr<ChapterCfg> cfg;
    // A caller may clear this too, as the advert bench does when it has no advert, to make
    // PrintFrameRatio skip its rounds.
    bool ok = false;
};

// Times `frames` frames with and without what `on` shows (and `off` hides), in turns for
// `rounds` rounds, so that load on the machine slows both alike; prints the rounds and the
// figure line of the median round.
template <class On, class Off>
void PrintFrameRatio(PlayFrameScene& s, const char* figure, int frames, int rounds, On on, Off off) {
    std::vector<double> ratios, withouts, withs;
    for (int r = 0; r < rounds && s.ok; ++r) {
        const double without = s.Time(frames);
        on();
        const double with = s.Time(frames);
        off();
        if (without > 0) ratios.push_back(with / without);
        // Seconds per run to milliseconds per frame: 0.2 s over 20 frames gives 10 ms.
        withouts.push_back(without * 1000 / frames);
        withs.push_back(with * 1000 / frames);
    }
    // Each list is sorted on its own, so the ratios print in rising order, not in the order they
    // ran, and the two median frame times may come from different rounds; their quotient need not
    // equal the figure.
    std::sort(ratios.begin(), ratios.end());
    std::sort(withouts.begin(), withouts.end());
    std::sort(withs.begin(), withs.end());
    std::printf("%s rounds:", figure);
    for (double r : ratios)
        std::printf(" %.3f", r);
    if (!ratios.empty())
        std::printf(" (median frame %.2f ms without, %.2f ms with)", withouts[withouts.size() / 2],
                    withs[withs.size() / 2]);
    std::printf("\n");
    // Still prints a complete figure line, so a scene that failed to load shows up as FAIL and not
    // as a missing figure.
    if (ratios.empty()) {
        std::printf("figure %s nan ratio target <= 1.3 FAIL\n", figure);
        return;
    }
    // With 9 ratios this is index 4, the middle one; an even count takes the upper of the middle
    // two.
    const double median = ratios[ratios.size() / 2];
    std::printf("figure %s %.3f ratio target <= 1.3 %s\n", figure, median, median <= 1.3 ? "PASS" : "FAIL");
}

} // namespace bench
