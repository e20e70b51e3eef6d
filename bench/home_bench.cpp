// home_build_ratio: building the home screen of 3 pages of 10 chapters with GameHome::Create —
// from images and templates already loaded to the first drawn frame (pages, buttons and their
// looks, stars, badges and cups, dots, the page scroller) — against instantiating the same page
// and dot templates 3 times in a plain loop, placing them and giving the first page its badge and
// cup, and drawing one frame. Both draw headless in software on the shipped home layout, showing
// the first page; the previous screen is cleared outside the timing.
//
// Content comes from the loose files of content/ (local mode), found through BP_SOURCE_DIR in
// the environment, else by walking up from the executable.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/io/FileIO.h"
#include "engine/io/Paths.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/runtime/Runtime.h"
#include "engine/serialize/ComponentRegistry.h"
#include "engine/serialize/DataAsset.h"
#include "engine/serialize/Instantiate.h"
#include "engine/serialize/Template.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "src/app/GameHome.h"
#include "src/level_records/ChapterCfg.h"
#include "src/progress/GameData.h"
#include "src/resmgr/ConfigTables.h"
#include "src/resmgr/ResConfig.h"
#include "src/resmgr/ResManager.h"
#include "src/ui/AtmCard.h"
#include "src/ui/Attainment.h"
#include "src/ui/MyScrollPage.h"

namespace fs = std::filesystem;

namespace {

// Three pages of ten. The page loops and the expected count of 6 objects below rely on this giving
// 3 pages.
constexpr int kChapters = 30;

fs::path SourceDir() {
    if (const char* env = std::getenv("BP_SOURCE_DIR"); env && *env) return env;
    auto hasContent = [](const fs::path& p) {
        return fs::is_directory(p / "content/resfile/prefabs/mainPage");
    };
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // The root folder is tested too, then the loop breaks, because the parent of "/" is "/" again
    // and the walk would not end by itself.
    for (fs::path p = exe.parent_path(); !ec && !p.empty(); p = p.parent_path()) {
        if (hasContent(p)) return p;
        if (p == p.root_path()) break;
    }
    return fs::path(__FILE__).parent_path().parent_path();
}

// Turns a full asset key into the short name used in the image and template maps, by dropping the
// root, the folder after it and the extension: "assets/resfile/prefabs/mainpage/page.prefab"
// becomes "mainpage/page". A key that doesn't start with the root is returned unchanged.
std::string Short(const std::string& key) {
    const std::string root = "assets/resfile/";
    if (key.rfind(root, 0) != 0) return key;
    std::string rest = key.substr(key.find('/', root.size()) + 1);
    return rest.substr(0, rest.rfind('.'));
}

// The one scene both benchmarks work on. The constructor does the slow work once (runtime,
// resources, progress data, pictures, scene), leaving loaded maps and pointers to the page and dot
// parents. Each pass then calls Clear, fills the two parents in its own way and draws a frame.
struct HomeWorld {
    HomeWorld() {
        dataDir = fs::temp_directory_path() / ("bp_home_bench_" + std::to_string(::getpid()));
        fs::create_directories(dataDir);
        engine::Paths::SetDataFolder(dataDir.string());
        engine::Prefs::SetFolder(dataDir.string());
        resmgr::ResConfig::SetDataPath((SourceDir() / "content").string());
        engine::RuntimeOptions o;
        o.mode = engine::RenderSystem::Mode::Headless;
        runtime = std::make_unique<engine::Runtime>(o);
        engine::Log::SetMinLevel(engine::LogLevel::Error);
        // Registered before the templates are loaded and the scene is instantiated, since the home
        // object in that scene carries a GameHome.
        engine::ComponentRegistry::Register<GameHome>();
        engine::ComponentRegistry::Register<MyScrollPage>();
        engine::ComponentRegistry::Register<AtmCard>();
        engine::ComponentRegistry::Register<Attainment>();
        resmgr::RegisterConfigTables();
        engine::DataAsset::Register<ChapterCfg>();
        bool ready = false;
        resmgr::ResManager::Instance()->Create([&](resmgr::ResLoader*) { ready = true; }, "");
        Until([&] { return ready; });
        loader = resmgr::ResManager::Instance()->Loader;

        GameData* gd = GameData::Instance();
        std::vector<std::shared_ptr<ChapterCfg>> chapters;
        // Grows to "25:|1_|2_|3_|0_|1" and so on, with 24 entries for chapters 1 to 24 that cycle
        // through i % 4. Chapters 25 to 30 get no entry.
        std::string info = "25:";
        for (int i = 1; i <= kChapters; ++i) {
            auto cfg = std::make_shared<ChapterCfg>();
            cfg->id = i;
            chapters.push_back(cfg);
            if (i < 25) info += (i > 1 ? "_|" : "|") + std::to_string(i % 4);
        }
        gd->SetChList(&chapters);
        gd->ParseChInfo(info);
        gd->SetSelChID(7); // the first page is shown

        bool loaded = false;
        // The templates are requested inside the image callback, so loaded turns true only after
        // both folders have answered. A null folder leaves its map empty, but the wait still ends.
        loader->loadDir<engine::Texture>("imgres/mainPage", resmgr::ERT_Image, [&](auto dir) {
            if (dir)
                for (const auto& [name, tex] : *dir)
                    images[Short(name)] = tex;
            loader->loadDir<engine::Template>("mainPage", resmgr::ERT_Prefabs, [&](auto tdir) {
                if (tdir)
                    for (const auto& [name, tpl] : *tdir)
                        templates[Short(name)] = tpl;
                loaded = true;
            });
        });
        Until([&] { return loaded; });
        // The badge and cup pictures, decoded once as a run of the game has them by now.
        int pictures = 0;
        // Two pictures for each of three pages, which makes the 6 callbacks awaited below.
        for (int p = 0; p < 3; ++p) {
            GameData::SPageData pd = gd->GetPageData(p);
            loader->loadImage(pd.szHzName, [&](auto) { ++pictures; });
            loader->loadImage(pd.szJbName, [&](auto) { ++pictures; });
        }
        Until([&] { return pictures == 6; });
        // The first page's pictures, for the plain loop to show as the home screen does.
        GameData::SPageData first = gd->GetPageData(0);
        loader->loadSprite(first.szHzName, [&](std::shared_ptr<engine::Sprite> s) { badge = s; });
        loader->loadSprite(first.szJbName, [&](std::shared_ptr<engine::Sprite> s) { cup = s; });
        // Waits for the sprites themselves, as the plain loop sets them on its pages without
        // loading anything in the timed part.
        Until([&] { return badge && cup; });

        auto text = engine::FileIO::ReadAllText((SourceDir() / "content/scenes/GameMain.json").string());
        // If the scene file can't be read, "{}" is parsed instead, and the loop over its objects
        // has nothing to visit.
        nlohmann::json scene = nlohmann::json::parse(text ? *text : std::string("{}"));
        for (auto& obj : scene["objects"]) {
            if (obj["name"] == "Canvas") {
                auto& kids = obj["children"];
                // After an erase the next child slides into the same index, so i steps back once
                // and the loop's ++i returns to it. At index 0 the unsigned value wraps round and
                // the increment brings it back to 0.
                for (size_t i = 0; i < kids.size(); ++i)
                    if (kids[i]["name"] == "GameMain") kids.erase(i--);
            }
            engine::Instantiate(*engine::Template::FromJson(obj, "GameMain.json"));
        }
        // Looked up once and kept. Clear destroys only the children of pages and nav, so these
        // objects themselves stay in place between passes.
        home = engine::GameObject::FindByPath("Canvas/Home")->GetComponent<GameHome>();
        pages = engine::GameObject::FindByPath("Canvas/Home/Pages");
        nav = engine::GameObject::FindByPath("Canvas/Home/Nav");
        scroll = engine::GameObject::FindByPath("Canvas/Home")->GetComponent<engine::ScrollRect>();
        // Runs one frame now, so that the new scene's first-frame work stays out of the timings.
        Frame();
    }
    // The runtime is shut down before its data folder is deleted.
    ~HomeWorld() {
        runtime.reset();
        std::error_code ec;
        fs::remove_all(dataDir, ec);
    }
    void Frame() { runtime->app().Frame(); }
    // Gives up silently after 600 frames.
    template <class F> void Until(F done) {
        for (int i = 0; i < 600 && !done(); ++i)
            Frame();
    }
    // Destroys the pages and dots at once instead of leaving them for a later frame, so no
    // teardown falls into the timed part. The child list is copied first, because destroying a
    // child changes the parent's own list.
    void Clear() {
        for (engine::GameObject* parent : {pages, nav}) {
            auto kids = parent->children();
            for (auto& k : kids)
                runtime->app().DestroyImmediate(k.get());
        }
    }
    // Three pages and three dots make 6 after a complete build.
    size_t Built() const { return pages->children().size() + nav->children().size(); }

    fs::path dataDir;
    std::unique_ptr<engine::Runtime> runtime;
    resmgr::ResLoader* loader = nullptr;
    GameHome::ImageMap images;
    GameHome::TemplateMap templates;
    engine::Ref<GameHome> home;
    engine::GameObject* pages = nullptr;
    engine::GameObject* nav = nullptr;
    engine::Ref<engine::ScrollRect> scroll;
    std::shared_ptr<engine::Sprite> badge, cup;
};

// Built on first use, by whichever benchmark runs first and ahead of its timed loop, then shared
// by the other.
HomeWorld& World() {
    static HomeWorld w;
    return w;
}

// Times Create together with the frame that draws its result. Clear runs at the start of a pass,
// so the last screen is still there for the count after the loop.
void BM_HomeCreate(benchmark::State& state) {
    HomeWorld& w = World();
    for (auto _ : state) {
        state.PauseTiming();
        w.Clear();
        state.ResumeTiming();
        w.home->Create(w.images, w.templates, w.loader);
        w.Frame();
    }
    if (w.Built() != 6) state.SkipWithError("the home screen was not built");
}

void BM_InstantiateTemplates(benchmark::State& state) {
    HomeWorld& w = World();
    // Looked up outside the loop to keep the map search untimed. at() throws if the template was
    // not loaded.
    const auto& page = w.templates.at("mainpage/page");
    const auto& dot = w.templates.at("mainpage/nav");
    for (auto _ : state) {
        state.PauseTiming();
        w.Clear();
        state.ResumeTiming();
        // Placed where the home screen puts them, so that the frame shows the same first page.
        for (int p = 0; p < 3; ++p) {
            auto pg = engine::Instantiate(*page, &w.pages->transform());
            // Pages are 1080 apart, with x at 540, 1620 and 2700.
            static_cast<engine::RectTransform&>(pg->transform()).setAnchoredPosition({p * 1080.0f + 540, 0});
            // All three pages get the pictures of page 0, which were loaded in the constructor.
            pg->Find("imgHz")->GetComponent<engine::Image>()->setSprite(w.badge);
            pg->Find("imgJb")->GetComponent<engine::Image>()->setSprite(w.cup);
            auto d = engine::Instantiate(*dot, &w.nav->transform());
            // Dots are 60 apart, with x at 30, 90 and 150.
            static_cast<engine::RectTransform&>(d->transform()).setAnchoredPosition({p * 60.0f + 30, 0});
        }
        w.Frame();
    }
}

// Wall time, as the figure is about how long the screen takes to appear. It also adds the
// "/real_time" ending that main's figure names rely on.
BENCHMARK(BM_HomeCreate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InstantiateTemplates)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return bench::RunWithFigures(
        argc, argv,
        {{"home_build_ratio", "BM_HomeCreate/real_time", "BM_InstantiateTemplates/real_time", 1.5}});
}
