// The level editor against play, on the board bench's generated 200-piece chapter.
//
// editor_frame_ratio: one frame of the editor (the chapter built in editing mode, a ball
// selected so the property panel lists a full set of rows, the panel open, the editor's screen
// laid out and updated) over one frame of the same chapter in play (loaded through the real
// Chapter, fans running, settled). Nothing is drawn on either side, as in the board bench. The two
// sides live in one scene and take turns: the side not being timed is made inactive, so it gets
// no frame calls and no physics. Rounds alternate which side goes first; the figure is the median.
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

#include "BenchFigures.h"
#include "BoardChapter.h"
#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/io/Paths.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/runtime/Runtime.h"
#include "src/app/BaseApp.h"
#include "src/editor/EditorBoard.h"
#include "src/editor/LevelEditor.h"
#include "src/level/Chapter.h"
#include "src/level/RegisterLevelComponents.h"
#include "src/libCommon/DelayEvent.h"
#include "src/libCommon/MyTween.h"
#include "src/objects/Fan.h"
#include "src/objects/RegisterObjectComponents.h"
#include "src/progress/GameData.h"
#include "src/resmgr/ConfigTables.h"
#include "src/resmgr/ResConfig.h"
#include "src/resmgr/ResManager.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Also the fixed iteration count of the two registered benchmarks below.
constexpr int kFrames = 360; // per side and round
// An odd count leaves one middle value after sorting: index 5 / 2 = 2.
constexpr int kRounds = 5;

// A non-empty BP_SOURCE_DIR wins. Otherwise the search climbs from the executable: from
// /work/build/bench/x it tries /work/build/bench, /work/build and then /work. If the link can't be
// read or no parent has the content, the folder above this source file's own is used.
fs::path SourceDir() {
    if (const char* env = std::getenv("BP_SOURCE_DIR"); env && *env) return env;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    for (fs::path p = exe.parent_path(); !ec && !p.empty() && p != p.root_path(); p = p.parent_path())
        if (fs::is_directory(p / "content/resfile/prefabs/obj")) return p;
    return fs::path(__FILE__).parent_path().parent_path();
}

// The play scene's application object as far as the board needs it.
class PlayBenchApp : public BaseApp {
public:
    BP_TYPE_NAME("PlayBenchApp")
    void Update() override {
        // These two are static and are driven from this component, so delayed events and tweens
        // advance only in frames where the play side is active.
        libCommon::DelayEvent::Update();
        libCommon::MyTween::Update();
    }
    // Reports success without opening a screen, so the board can ask for UI that the bench doesn't
    // have.
    bool OpenUI(const std::string&, float) override { return true; }
};

// Holds both sides in one scene. The constructor builds the editor, hides it, then loads and
// settles the play chapter; after that Show picks the live side and Time measures it. Check ok
// before timing, since the constructor reports a failed setup only through that flag.
class Bench {
public:
    Bench() {
        // Both keep static state, so it is cleared here and again in the destructor.
        libCommon::DelayEvent::ResetForTests();
        libCommon::MyTween::ResetForTests();
        // Counts each error but prints only the first five. The sink captures this, so the
        // destructor has to remove it before the object is gone.
        engine::Log::SetSink([this](engine::LogLevel level, const std::string& m) {
            if (level == engine::LogLevel::Error && errors++ < 5) std::fprintf(stderr, "error: %s\n", m.c_str());
        });
        dataDir = fs::temp_directory_path() / ("bp_editorbench_" + std::to_string(::getpid()));
        fs::remove_all(dataDir);
        fs::create_directories(dataDir);
        // Folders and the content path are set before the Runtime is created and the resource
        // manager starts.
        engine::Paths::SetDataFolder(dataDir.string());
        engine::Prefs::SetFolder(dataDir.string());
        resmgr::ResConfig::SetDataPath((SourceDir() / "content").string());
        runtime = std::make_unique<engine::Runtime>(engine::RuntimeOptions{});
        engine::Clock::Reset();
        RegisterLevelComponents();
        RegisterObjectComponents();
        resmgr::RegisterConfigTables();
        bool ready = false;
        resmgr::ResManager::Instance()->Create([&](resmgr::ResLoader*) { ready = true; }, "");
        Until([&] { return ready; }, 60);
        auto cam = engine::GameObject::Create("Main Camera");
        cam->setTag("MainCamera");
        cam->transform().setPosition({0, 0, -10});
        cam->AddComponent<engine::Camera>()->orthographicSize = 9.6f;
        GameData::Instance();
        // One configuration feeds both sides: the board builds from it and the chapter loads it,
        // so they show the same pieces.
        cfg = benchboard::MakeBoard();

        playRoot = engine::GameObject::Create("GameApp");
        auto app = playRoot->AddComponent<PlayBenchApp>();
        app->Loader = resmgr::ResManager::Instance()->Loader;
        engine::GameObject::Create("Chapter", &playRoot->transform());
        app->RegObj<Chapter>([this](engine::Ref<Chapter> c) { chapter = c; });

        auto board = engine::GameObject::Create("Board")->AddComponent<EditorBoard>();
        editor = engine::GameObject::Create("Editor")->AddComponent<LevelEditor>();
        // The asset path lies in the temporary folder, which the destructor deletes.
        editor->Open(board, (dataDir / "ch0001.asset").string(), "");
        bool built = false;
        board->Build(*cfg, [&] { built = true; });
        Until([&] { return built; }, 5000);
        for (const auto& p : board->Pieces())
            if (p && p->GetObjType() == EOT_Ball) {
                editor->actions()->Select(p.Get());
                break;
            }
        // EditorCanvas is looked up by path and may be null, which Show allows for. These are
        // plain pointers that don't keep the objects alive.
        editorRoots = {board->gameObject(), editor->gameObject(), engine::GameObject::FindByPath("EditorCanvas")};

        // The editor is switched off before the chapter loads, so it takes no part in the loading
        // and settling frames.
        Show(false);
        bool loaded = false;
        if (chapter) chapter->Load(cfg, [&] { loaded = true; });
        Until([&] { return loaded; }, 5000);
        for (const auto& obj : chapter->GetAllObj())
            if (auto fan = obj.As<Fan>()) fans.push_back(fan);
        // Waits until each fan has its animation before any is touched. With no fans all_of is
        // true at once and no frame is spent.
        Until([&] { return std::all_of(fans.begin(), fans.end(), [](auto& f) { return f && f->SeqAnima(); }); },
              120);
        for (auto& fan : fans)
            if (fan && !fan->IsRunning()) fan->onTouch();
        // The condition is never true, so this runs exactly 300 frames.
        Until([] { return false; }, 300); // settle
        // Requires both sides to have finished, the editor to hold as many pieces as the
        // configuration, and a piece to be selected, since the selection fills the property panel
        // that is being measured.
        ok = built && loaded && board->Pieces().size() == cfg->dataSet.size() && editor->actions()->Selected();
        if (!ok)
            std::fprintf(stderr, "editor bench: no board (built %d, loaded %d, %zu of %zu pieces)\n", built, loaded,
                         board->Pieces().size(), cfg->dataSet.size());
    }
    // The runtime goes first, while the log sink, content path and folders its teardown might use
    // are still in place. The folder is deleted last.
    ~Bench() {
        runtime.reset();
        libCommon::DelayEvent::ResetForTests();
        libCommon::MyTween::ResetForTests();
        engine::Log::SetSink(nullptr);
        resmgr::ResConfig::SetDataPath("");
        engine::Paths::Reset();
        std::error_code ec;
        fs::remove_all(dataDir, ec);
    }

    // Tests the condition before each frame, so one that already holds costs nothing. Reaching the
    // limit isn't reported; callers look at their own flags afterwards.
    template <class F> void Until(F done, int limit) {
        for (int i = 0; i < limit && !done(); ++i)
            runtime->app().Frame();
    }
    // The editor (true) or play (false) is the live side.
    void Show(bool editing) {
        for (engine::GameObject* go : editorRoots)
            if (go) go->SetActive(editing);
        playRoot->SetActive(!editing);
    }
    // Returns the mean seconds per frame: 0.36 s over 360 frames gives 0.001, which main prints as
    // 1000.0 us.
    double Time(bool editing) {
        Show(editing);
        runtime->app().Frame(); // the switch itself is not timed
        const auto t0 = Clock::now();
        for (int i = 0; i < kFrames; ++i)
            runtime->app().Frame();
        return std::chrono::duration<double>(Clock::now() - t0).count() / kFrames;
    }

    fs::path dataDir;
    std::unique_ptr<engine::Runtime> runtime;
    std::shared_ptr<ChapterCfg> cfg;
    engine::Ref<engine::GameObject> playRoot;
    engine::Ref<Chapter> chapter;
    engine::Ref<LevelEditor> editor;
    std::vector<engine::GameObject*> editorRoots;
    std::vector<engine::Ref<Fan>> fans;
    int errors = 0;
    bool ok = false;
};

// Created and reset inside main, so the engine is torn down before static objects are destroyed.
std::unique_ptr<Bench> g_bench;

// Gives the plain time per frame in the benchmark report; the ratio comes from the rounds in main.
void EditorFrame(benchmark::State& state) {
    if (!g_bench->ok) return state.SkipWithError("no board");
    g_bench->Show(true);
    for (auto _ : state)
        g_bench->runtime->app().Frame();
}
void PlayFrame(benchmark::State& state) {
    if (!g_bench->ok) return state.SkipWithError("no board");
    g_bench->Show(false);
    for (auto _ : state)
        g_bench->runtime->app().Frame();
}
} // namespace

BENCHMARK(EditorFrame)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlayFrame)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

// Runs the registered benchmarks with an empty figure list, then works out the figure itself,
// because it needs paired rounds and a median. If the setup failed, no round runs, ratios stays
// empty and the figure is printed as nan with FAIL.
int main(int argc, char** argv) {
    g_bench = std::make_unique<Bench>();
    Bench& b = *g_bench;
    bench::RunWithFigures(argc, argv, {});
    std::vector<double> ratios;
    for (int r = 0; r < kRounds && b.ok; ++r) {
        double edit = 0, play = 0;
        // Even rounds time the editor first and odd rounds play first, so a slow drift in machine
        // speed doesn't always favour the same side.
        if (r % 2 == 0) {
            edit = b.Time(true);
            play = b.Time(false);
        } else {
            play = b.Time(false);
            edit = b.Time(true);
        }
        std::printf("round %d: editor %.1f us per frame, play %.1f us per frame\n", r, edit * 1e6, play * 1e6);
        ratios.push_back(edit / play);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("errors logged: %d\n", b.errors);
    if (ratios.empty())
        std::printf("figure editor_frame_ratio nan ratio target <= 1.5 FAIL\n");
    else {
        // Sorted ratios 1.2, 1.3, 1.4, 1.6 and 1.7 would give 1.4 and PASS; one slow round can't
        // move the figure far.
        const double v = ratios[ratios.size() / 2];
        std::printf("figure editor_frame_ratio %.3f ratio target <= 1.5 %s\n", v, v <= 1.5 ? "PASS" : "FAIL");
    }
    g_bench.reset();
    return 0;
}
