// The board in play and in loading, against what the engine and Box2D need at the least.
//
// board_frame_ratio: one frame of a 200-piece chapter (every piece's per-frame and per-step work,
// 5 movers, 5 rotaters, 2 running fans, the physics step with its transform sync and contact
// messages) over b2World::Step alone on a copy of the same bodies and fixtures. The chapter is
// generated here, loaded through the real Chapter from the real templates in content/ (local
// mode) and left to settle before timing. The virtual clock runs 6 frames per 5 physics steps,
// so the engine's time for a run of frames is divided by the steps it took: every frame's work,
// including the frames without a step, is charged to the steps.
//
// chapter_load_ratio: loading that chapter record by record, from Chapter::Load until its
// finishing step, over the work each record needs at the least, in a loop: engine::Instantiate of
// its template (already loaded), the instance named and numbered as the chapter does it, the
// record handed to its piece and the piece's own load steps (BaseObject::Load, then DoLoadEnd
// once all exist) called directly. Both sides are warmed first and each round takes the median
// of several turns of each.
//
// Both figures are measured side by side, in turns, so load on the machine slows both sides
// alike; the load figure takes the main thread's processor time, as its turns are short enough
// for a single pre-emption to double one. The benchmarks registered below time each side on its
// own, for reference.
//
// Content is found through BP_SOURCE_DIR in the environment, else by walking up from the
// executable to the checkout (build folders live inside it), else next to this source file.
#include <box2d/box2d.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "BoardChapter.h"
#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/io/Paths.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/runtime/Runtime.h"
#include "engine/serialize/ComponentRegistry.h"
#include "engine/serialize/Instantiate.h"
#include "engine/serialize/Template.h"
#include "src/app/BaseApp.h"
#include "src/level/BaseObject.h"
#include "src/level/Chapter.h"
#include "src/level/RegisterLevelComponents.h"
#include "src/level_records/ChapterCfg.h"
#include "src/level_records/enObjType.h"
#include "src/libCommon/DelayEvent.h"
#include "src/libCommon/MyTween.h"
#include "src/objects/Fan.h"
#include "src/objects/Mover.h"
#include "src/objects/RegisterObjectComponents.h"
#include "src/objects/Rotater.h"
#include "src/progress/GameData.h"
#include "src/resmgr/ConfigTables.h"
#include "src/resmgr/ResConfig.h"
#include "src/resmgr/ResManager.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr size_t kPieces = 200;
constexpr int kSettleFrames = 300; // 5 s of play: what falls onto the shelves has come to rest
constexpr int kTimedFrames = 360;  // per round of the frame figure (300 physics steps)
constexpr int kRounds = 5;         // the figures are the median round
constexpr int kLoadTurns = 5;      // timed turns of each side per load round
constexpr int kLoadWarmTurns = 2;
constexpr int kLoadFrameLimit = 5000;
using benchboard::kLowestShelf;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// A timed turn of one load side: processor time, which a busy machine does not
// inflate by pre-empting the thread (both sides run on the main thread alone), and wall time.
struct Took {
    double cpu = 0;
    double wall = 0;
};

// The process's processor time: the bench has no other busy thread, and std::clock reads it
// to the microsecond (the thread's own rusage figure only moves at the scheduler's tick).
double ProcessSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

class Stopwatch {
public:
    Took Stop() const { return {ProcessSeconds() - cpu_, Seconds(Clock::now() - wall_)}; }

private:
    double cpu_ = ProcessSeconds();
    Clock::time_point wall_ = Clock::now();
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

fs::path SourceDir() {
    if (const char* env = std::getenv("BP_SOURCE_DIR"); env && *env) return env;
    auto hasContent = [](const fs::path& p) { return fs::is_directory(p / "content/resfile/prefabs/obj"); };
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    for (fs::path p = exe.parent_path(); !ec && !p.empty(); p = p.parent_path()) {
        if (hasContent(p)) return p;
        if (p == p.root_path()) break;
    }
    return fs::path(__FILE__).parent_path().parent_path();
}

// The play scene's application object as far as the board needs it: it pumps the shared
// schedulers and counts the windows the pieces ask for instead of opening them.
class BoardBenchApp : public BaseApp {
public:
    BP_TYPE_NAME("BoardBenchApp")
    int windows = 0;
    void Update() override {
        libCommon::DelayEvent::Update();
        libCommon::MyTween::Update();
    }
    bool OpenUI(const std::string& /*szWinName*/, float /*fTime*/) override {
        ++windows;
        return true;
    }
};

// A copy of every body and fixture of a Box2D world, in the same order, stepped on its own.
// Between steps, untimed, it follows the board: bodies the board moves by code (movers,
// rotaters: the ones that are not dynamic) take the board's poses, and bodies sleep and wake as
// there, so both worlds go through much the same contacts.
class RawBoard {
public:
    explicit RawBoard(b2World& source) : source_(source), world_(source.GetGravity()) {
        std::vector<b2Body*> bodies;
        for (b2Body* b = source.GetBodyList(); b; b = b->GetNext())
            bodies.push_back(b);
        // Box2D puts a new body (and fixture) first in its list: made in reverse, the copy's
        // lists run in the source's order.
        for (auto it = bodies.rbegin(); it != bodies.rend(); ++it) {
            const b2Body* s = *it;
            b2BodyDef def;
            def.type = s->GetType();
            def.position = s->GetPosition();
            def.angle = s->GetAngle();
            def.linearVelocity = s->GetLinearVelocity();
            def.angularVelocity = s->GetAngularVelocity();
            def.linearDamping = s->GetLinearDamping();
            def.angularDamping = s->GetAngularDamping();
            def.allowSleep = s->IsSleepingAllowed();
            def.awake = s->IsAwake();
            def.fixedRotation = s->IsFixedRotation();
            def.bullet = s->IsBullet();
            def.enabled = s->IsEnabled();
            def.gravityScale = s->GetGravityScale();
            b2Body* d = world_.CreateBody(&def);
            std::vector<const b2Fixture*> fixtures;
            for (const b2Fixture* f = s->GetFixtureList(); f; f = f->GetNext())
                fixtures.push_back(f);
            for (auto f = fixtures.rbegin(); f != fixtures.rend(); ++f) {
                b2FixtureDef fd;
                fd.shape = (*f)->GetShape();
                fd.friction = (*f)->GetFriction();
                fd.restitution = (*f)->GetRestitution();
                fd.restitutionThreshold = (*f)->GetRestitutionThreshold();
                fd.density = (*f)->GetDensity();
                fd.isSensor = (*f)->IsSensor();
                fd.filter = (*f)->GetFilterData();
                d->CreateFixture(&fd);
            }
            if (def.type == b2_dynamicBody) {
                b2MassData md;
                s->GetMassData(&md);
                d->SetMassData(&md);
                ++dynamic_;
            }
            if (s->IsAwake()) ++awake_;
        }
        count_ = source.GetBodyCount();
    }

    void Step() {
        world_.Step(engine::Time::kFixedDeltaTime, engine::PhysicsSystem::kVelocityIterations,
                    engine::PhysicsSystem::kPositionIterations);
    }

    // Carries the board's code-moved bodies over as the board does: a kinematic body is driven
    // to the board's pose by its velocity over the next step (restored by EndFollow), a static
    // one is placed; bodies sleep and wake with the board's. Stops for good once the board's
    // world has gained or lost a body (the lists no longer pair up).
    void Follow() {
        if (!following_) return;
        if (source_.GetBodyCount() != count_) {
            following_ = false;
            return;
        }
        const float inv = 1.0f / engine::Time::kFixedDeltaTime;
        b2Body* d = world_.GetBodyList();
        for (b2Body* s = source_.GetBodyList(); s && d; s = s->GetNext(), d = d->GetNext()) {
            if (s->GetType() != d->GetType()) d->SetType(s->GetType());
            // Pieces the fans keep pushing stay awake on the board; so they do here.
            if (s->IsAwake() != d->IsAwake()) d->SetAwake(s->IsAwake());
            if (s->GetType() == b2_dynamicBody) continue;
            if (s->GetPosition() == d->GetPosition() && s->GetAngle() == d->GetAngle()) continue;
            ++moves_;
            if (s->GetType() == b2_kinematicBody) {
                driven_.push_back({d, d->GetLinearVelocity(), d->GetAngularVelocity()});
                d->SetLinearVelocity(inv * (s->GetPosition() - d->GetPosition()));
                d->SetAngularVelocity(std::remainder(s->GetAngle() - d->GetAngle(), 2.0f * b2_pi) * inv);
                d->SetAwake(true);
            } else {
                d->SetTransform(s->GetPosition(), s->GetAngle());
            }
        }
    }
    void EndFollow() {
        for (const Driven& k : driven_) {
            k.body->SetLinearVelocity(k.velocity);
            k.body->SetAngularVelocity(k.angularVelocity);
        }
        driven_.clear();
    }

    int bodyCount() const { return world_.GetBodyCount(); }
    int fixtureCount() const {
        int n = 0;
        for (const b2Body* b = world_.GetBodyList(); b; b = b->GetNext())
            for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
                ++n;
        return n;
    }
    int dynamicCount() const { return dynamic_; }
    int awakeAtCopy() const { return awake_; }
    int awakeNow() const { return AwakeIn(world_); }
    int contactCount() const { return world_.GetContactCount(); }
    int64_t moves() const { return moves_; }
    static int AwakeIn(const b2World& w) {
        int n = 0;
        for (const b2Body* b = w.GetBodyList(); b; b = b->GetNext())
            n += b->IsAwake() ? 1 : 0;
        return n;
    }
    bool followed() const { return following_; }

private:
    b2World& source_;
    b2World world_;
    int count_ = 0;
    int dynamic_ = 0;
    int awake_ = 0;
    int64_t moves_ = 0;
    bool following_ = true;
    struct Driven {
        b2Body* body;
        b2Vec2 velocity;
        float angularVelocity;
    };
    std::vector<Driven> driven_;
};

// The play scene in miniature: the engine runtime without drawing, the resource manager in local
// mode over the checkout's content/, a main camera, the application object and its chapter.
class Board {
public:
    Board() {
        libCommon::DelayEvent::ResetForTests();
        libCommon::MyTween::ResetForTests();
        engine::Log::SetSink([this](engine::LogLevel level, const std::string& m) {
            if (level != engine::LogLevel::Error) return;
            ++errorCount;
            if (firstErrors.size() < 8 &&
                std::find(firstErrors.begin(), firstErrors.end(), m) == firstErrors.end())
                firstErrors.push_back(m);
        });
        dataDir = fs::temp_directory_path() / ("bp_boardbench_" + std::to_string(::getpid()));
        fs::remove_all(dataDir);
        fs::create_directories(dataDir);
        engine::Paths::SetDataFolder(dataDir.string());
        engine::Prefs::SetFolder(dataDir.string());
        content = SourceDir() / "content";
        resmgr::ResConfig::SetDataPath(content.string());

        runtime = std::make_unique<engine::Runtime>(engine::RuntimeOptions{});
        engine::Clock::Reset();
        RegisterLevelComponents();
        RegisterObjectComponents();
        resmgr::RegisterConfigTables();
        engine::ComponentRegistry::Register<BoardBenchApp>();

        bool ready = false;
        resmgr::ResManager::Instance()->Create([&](resmgr::ResLoader*) { ready = true; }, "");
        for (int i = 0; i < 60 && !ready; ++i)
            Frame();
        loader = resmgr::ResManager::Instance()->Loader;

        auto camGo = engine::GameObject::Create("Main Camera");
        camGo->setTag("MainCamera");
        camGo->transform().setPosition({0, 0, -10});
        camGo->AddComponent<engine::Camera>()->orthographicSize = 9.6f;

        appGo = engine::GameObject::Create("GameApp");
        app = appGo->AddComponent<BoardBenchApp>();
        app->Loader = loader;
        engine::GameObject::Create("Chapter", &appGo->transform());
        app->RegObj<Chapter>([this](engine::Ref<Chapter> c) { chapter = c; });
        GameData::Instance();
        instanceRoot = engine::GameObject::Create("InstanceBench");

        cfg = benchboard::MakeBoard();
        ok = ready && loader && chapter && cfg->dataSet.size() == kPieces;
        if (!ok)
            std::fprintf(stderr, "board bench: no board (content %s, loader %s, chapter %s, %zu records)\n",
                         content.c_str(), loader ? "yes" : "no", chapter ? "yes" : "no", cfg->dataSet.size());
        if (ok) LoadTemplates();
    }
    ~Board() {
        runtime.reset();
        libCommon::DelayEvent::ResetForTests();
        libCommon::MyTween::ResetForTests();
        engine::Log::SetSink(nullptr);
        resmgr::ResConfig::SetDataPath("");
        engine::Paths::Reset();
        std::error_code ec;
        fs::remove_all(dataDir, ec);
    }

    void Frame() { runtime->app().Frame(); }
    int64_t Steps() { return runtime->physics().stepCount(); }
    b2World& EngineWorld() { return runtime->physics().WorldFor(&runtime->app().activeScene())->world(); }

    // The kinds' templates, loaded (and their assets resolved) once, as the instantiation loop
    // takes them.
    void LoadTemplates() {
        std::set<int> kinds;
        for (const ChapterData& d : cfg->dataSet)
            kinds.insert(d.nType);
        // Shared with the callbacks: one arriving after the wait below has nothing to reach.
        auto waiting = std::make_shared<size_t>(kinds.size());
        auto arrived = std::make_shared<std::map<int, std::shared_ptr<engine::Template>>>();
        for (int kind : kinds)
            loader->loadPrefab(std::string("obj/") + ObjTypeClassName(kind),
                               [kind, waiting, arrived](auto tpl) {
                                   (*arrived)[kind] = tpl;
                                   --*waiting;
                               });
        for (int i = 0; i < 600 && *waiting > 0; ++i)
            Frame();
        templates = *arrived;
        for (int kind : kinds)
            if (!templates[kind]) {
                std::fprintf(stderr, "board bench: template obj/%s did not load\n", ObjTypeClassName(kind));
                ok = false;
            }
    }

    // Takes away what either side left, the chapter's pieces and the loop's instances, as the
    // chapter clears its board: destroyed at the end of the frame, two frames. Every timed turn
    // of either side starts from here, so neither runs beside the other's objects or into lists
    // the other has just grown.
    void Clear() {
        chapter->CloseCh();
        for (auto& go : loose)
            if (go) engine::Destroy(go.Get());
        loose.clear();
        Frame();
        Frame();
        playing = false;
    }

    // Loads the board record by record; the time from Load to the finishing step.
    Took Load() {
        Clear();
        auto done = std::make_shared<bool>(false);
        loadFrames = 0;
        const Stopwatch watch;
        chapter->Load(cfg, [done] { *done = true; });
        while (!*done && loadFrames < kLoadFrameLimit) {
            Frame();
            ++loadFrames;
        }
        const Took took = watch.Stop();
        if (!*done) {
            std::fprintf(stderr, "board bench: the chapter did not finish loading in %d frames\n",
                         kLoadFrameLimit);
            ok = false;
        }
        return took;
    }

    // Each record's least work, as the chapter's own load does it, without the chapter; the
    // instances stay until the next Clear.
    Took InstantiateAndLoadAll() {
        Clear();
        loose.reserve(cfg->dataSet.size());
        const Stopwatch watch;
        LoadRecordsDirectly(loose);
        return watch.Stop();
    }

    // The instance is given its record's name and coins and teleports their numbers, as the
    // chapter gives them, because the pieces' load steps read them (a teleport finds its target
    // and a switch its door by name, a teleport takes its colour by number): without them the
    // pieces would take other paths than in the chapter. Kept out of line for profilers.
    [[gnu::noinline]] void LoadRecordsDirectly(std::vector<engine::Ref<engine::GameObject>>& made) {
        std::vector<engine::Ref<BaseObject>> pieces;
        pieces.reserve(cfg->dataSet.size());
        engine::Transform* root = &instanceRoot->transform();
        int coins = 0, teleports = 0;
        for (ChapterData& d : cfg->dataSet) {
            engine::Ref<engine::GameObject> go = engine::Instantiate(*templates[d.nType], root);
            made.push_back(go);
            engine::Ref<BaseObject> piece = go ? go->GetComponent<BaseObject>() : engine::Ref<BaseObject>();
            if (!piece) continue;
            go->setName(d.szName);
            piece->SetData(std::shared_ptr<ChapterData>(cfg, &d));
            if (d.nType == EOT_Bonus) piece->SetID(++coins);
            if (d.nType == EOT_Teleport) piece->SetID(++teleports);
            piece->Load(chapter.Get());
            pieces.push_back(piece);
        }
        for (auto& piece : pieces)
            if (piece) piece->DoLoadEnd(root);
    }

    // Loaded, fans running, settled.
    void Play() {
        if (playing) return;
        Load();
        std::vector<engine::Ref<Fan>> fans;
        for (const auto& obj : chapter->GetAllObj())
            if (auto fan = obj.As<Fan>()) fans.push_back(fan);
        for (int i = 0; i < 120; ++i) {
            bool ready = std::all_of(fans.begin(), fans.end(), [](auto& f) { return f && f->SeqAnima(); });
            if (ready) break;
            Frame();
        }
        for (auto& fan : fans)
            if (fan && fan->SeqAnima() && !fan->IsRunning()) fan->onTouch();
        runningFans = 0;
        for (auto& fan : fans)
            runningFans += fan && fan->IsRunning() ? 1 : 0;
        for (int i = 0; i < kSettleFrames; ++i)
            Frame();
        playing = true;
    }

    // What the board holds now, to show what was timed.
    void Describe() {
        int pieces = 0, movers = 0, rotaters = 0, fans = 0, fallen = 0;
        std::map<std::string, int> kinds;
        for (const auto& obj : chapter->GetAllObj()) {
            if (!obj) continue;
            ++pieces;
            ++kinds[obj->TypeName()];
            movers += obj->gameObject()->GetComponent<Mover>() ? 1 : 0;
            rotaters += obj->gameObject()->GetComponent<Rotater>() ? 1 : 0;
            if (auto fan = obj.As<Fan>()) fans += fan->IsRunning() ? 1 : 0;
            fallen += obj->gameObject()->transform().position().y < kLowestShelf - 1 ? 1 : 0;
        }
        std::printf("board: %d pieces (", pieces);
        bool first = true;
        for (auto& [k, c] : kinds) {
            std::printf("%s%s %d", first ? "" : ", ", k.c_str(), c);
            first = false;
        }
        std::printf(
            "), %d movers, %d rotaters, %d fans running, %d fallen below the shelves, %d bodies in the "
            "world\n",
            movers, rotaters, fans, fallen, EngineWorld().GetBodyCount());
    }

    fs::path dataDir;
    fs::path content;
    std::unique_ptr<engine::Runtime> runtime;
    resmgr::ResLoader* loader = nullptr;
    engine::Ref<engine::GameObject> appGo;
    engine::Ref<BoardBenchApp> app;
    engine::Ref<Chapter> chapter;
    engine::Ref<engine::GameObject> instanceRoot;
    std::shared_ptr<ChapterCfg> cfg;
    std::map<int, std::shared_ptr<engine::Template>> templates;
    std::vector<engine::Ref<engine::GameObject>> loose; // the loop's instances
    bool ok = false;
    bool playing = false;
    int loadFrames = 0;
    int runningFans = 0;
    int errorCount = 0;
    std::vector<std::string> firstErrors;
};

// Made and dropped by main, so the engine goes down before the process's statics do.
std::unique_ptr<Board> g_board;
Board& TheBoard() {
    return *g_board;
}

// ---- reference benchmarks: each side on its own -----------------------------------------------

void BoardFrame(benchmark::State& state) {
    Board& b = TheBoard();
    if (!b.ok) return state.SkipWithError("no board");
    b.Play();
    const int64_t steps = b.Steps();
    for (auto _ : state)
        b.Frame();
    state.counters["steps_per_frame"] =
        static_cast<double>(b.Steps() - steps) / static_cast<double>(state.iterations());
}

// The copy alone, following the board: between its steps (untimed) the board plays a frame
// with a step and hands over its code-moved bodies.
void RawBoardStep(benchmark::State& state) {
    Board& b = TheBoard();
    if (!b.ok) return state.SkipWithError("no board");
    b.Play();
    RawBoard raw(b.EngineWorld());
    for (auto _ : state) {
        state.PauseTiming();
        const int64_t steps = b.Steps();
        while (b.Steps() == steps)
            b.Frame();
        raw.Follow();
        state.ResumeTiming();
        raw.Step();
        state.PauseTiming();
        raw.EndFollow();
        state.ResumeTiming();
    }
}

void ChapterLoad(benchmark::State& state) {
    Board& b = TheBoard();
    if (!b.ok) return state.SkipWithError("no board");
    for (auto _ : state)
        state.SetIterationTime(b.Load().wall);
    state.counters["frames"] = b.loadFrames;
}

void InstantiateTemplates(benchmark::State& state) {
    Board& b = TheBoard();
    if (!b.ok) return state.SkipWithError("no board");
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<engine::Ref<engine::GameObject>> made;
        made.reserve(kPieces);
        state.ResumeTiming();
        for (const ChapterData& d : b.cfg->dataSet)
            made.push_back(engine::Instantiate(*b.templates[d.nType], &b.instanceRoot->transform()));
        state.PauseTiming();
        for (auto& go : made)
            if (go) engine::DestroyImmediate(go.Get());
        state.ResumeTiming();
    }
}
} // namespace

BENCHMARK(ChapterLoad)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(InstantiateTemplates)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BoardFrame)->Iterations(kTimedFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(RawBoardStep)->Iterations(kTimedFrames)->Unit(benchmark::kMicrosecond);

namespace {
// Engine time per physics step over raw time per step, one round of frames from the settled
// board; the raw copy is made at the start of the round. Who goes first alternates by frame:
// going first, the raw world takes one step unless it is already ahead; going second, it
// catches up with the board's step count.
double FrameRound(Board& b, bool report) {
    RawBoard raw(b.EngineWorld());
    Clock::duration engineTime{}, rawTime{};
    int64_t engineSteps = 0, rawSteps = 0;
    auto rawTurn = [&](int64_t k) {
        for (int64_t s = 0; s < k; ++s) {
            raw.Follow();
            const auto t0 = Clock::now();
            raw.Step();
            rawTime += Clock::now() - t0;
            raw.EndFollow();
            ++rawSteps;
        }
    };
    for (int i = 0; i < kTimedFrames; ++i) {
        const bool rawFirst = i % 2 == 1;
        if (rawFirst) rawTurn(rawSteps <= engineSteps ? 1 : 0);
        const int64_t before = b.Steps();
        const auto t0 = Clock::now();
        b.Frame();
        engineTime += Clock::now() - t0;
        engineSteps += b.Steps() - before;
        if (!rawFirst) rawTurn(std::max<int64_t>(0, engineSteps - rawSteps));
    }
    const double enginePerStep = Seconds(engineTime) / static_cast<double>(engineSteps);
    const double rawPerStep = Seconds(rawTime) / static_cast<double>(rawSteps);
    if (report)
        std::printf(
            "frame round: %d frames, %lld steps: board %.1f us per step (%.1f us per frame), raw %.1f us "
            "per step over %lld steps; raw world %d bodies (%d dynamic, %d awake at copy, %d now; board "
            "%d now), %d fixtures, %d contacts; %.1f code-moved bodies carried over per step, to the end: "
            "%s\n",
            kTimedFrames, static_cast<long long>(engineSteps), enginePerStep * 1e6,
            Seconds(engineTime) / kTimedFrames * 1e6, rawPerStep * 1e6, static_cast<long long>(rawSteps),
            raw.bodyCount(), raw.dynamicCount(), raw.awakeAtCopy(), raw.awakeNow(),
            RawBoard::AwakeIn(b.EngineWorld()), raw.fixtureCount(), raw.contactCount(),
            static_cast<double>(raw.moves()) / static_cast<double>(rawSteps), raw.followed() ? "yes" : "no");
    return enginePerStep / rawPerStep;
}

// Chapter load over the instantiation loop: each side kLoadTurns times, in turns, who goes first
// alternating, the median turn of each side. A load takes a few milliseconds, so a single turn
// is easily disturbed by the machine; the median of several is not.
double LoadRound(Board& b, int round) {
    std::vector<double> load, inst, loadWall, instWall;
    auto keep = [](Took t, std::vector<double>& cpu, std::vector<double>& wall) {
        cpu.push_back(t.cpu);
        wall.push_back(t.wall);
    };
    for (int t = 0; t < kLoadTurns; ++t) {
        if ((round + t) % 2 == 0) {
            keep(b.Load(), load, loadWall);
            keep(b.InstantiateAndLoadAll(), inst, instWall);
        } else {
            keep(b.InstantiateAndLoadAll(), inst, instWall);
            keep(b.Load(), load, loadWall);
        }
    }
    std::printf(
        "load round: chapter %.3f ms in %d frames, instantiate-and-load loop %.3f ms (processor time, medians "
        "of %d turns; wall %.3f and %.3f ms)\n",
        Median(load) * 1e3, b.loadFrames, Median(inst) * 1e3, kLoadTurns, Median(loadWall) * 1e3,
        Median(instWall) * 1e3);
    return Median(load) / Median(inst);
}

// Untimed turns of both sides before the rounds: the first loads of a process allocate what
// later ones reuse (and the first loop runs into caches the chapter has not warmed yet).
void WarmLoad(Board& b) {
    for (int t = 0; t < kLoadWarmTurns && b.ok; ++t) {
        b.Load();
        b.InstantiateAndLoadAll();
    }
}

void PrintFigure(const char* name, double value, double target) {
    if (std::isnan(value))
        std::printf("figure %s nan ratio target <= %g FAIL\n", name, target);
    else
        std::printf("figure %s %.3f ratio target <= %g %s\n", name, value, target,
                    value <= target ? "PASS" : "FAIL");
}
} // namespace

int main(int argc, char** argv) {
    // BP_BOARD_BENCH_ONLY=frame or =load measures one figure alone (for profiling);
    // BP_BOARD_BENCH_ROUNDS=n runs n rounds of each figure instead of kRounds.
    const char* onlyEnv = std::getenv("BP_BOARD_BENCH_ONLY");
    const std::string only = onlyEnv ? onlyEnv : "";
    const char* roundsEnv = std::getenv("BP_BOARD_BENCH_ROUNDS");
    const int rounds = roundsEnv && std::atoi(roundsEnv) > 0 ? std::atoi(roundsEnv) : kRounds;

    g_board = std::make_unique<Board>();
    Board& b = TheBoard();
    bench::RunWithFigures(argc, argv, {});

    // A figure whose board could not be had (logged above) is nan. The frame figure goes first:
    // the load figure builds and clears the board dozens of times, and the engine's world and
    // heap after that much churn would make the frame figure depend on how many load turns ran.
    std::vector<double> frameRatios;
    if (only != "load" && b.ok) {
        b.playing = false;
        b.Play();
        b.Describe();
        for (int r = 0; r < rounds && b.ok; ++r)
            frameRatios.push_back(FrameRound(b, r == 0 || r == rounds - 1));
        if (!b.ok) frameRatios.clear();
    }
    std::vector<double> loadRatios;
    if (only != "frame" && b.ok) {
        WarmLoad(b);
        for (int r = 0; r < rounds && b.ok; ++r)
            loadRatios.push_back(LoadRound(b, r));
        if (!b.ok) loadRatios.clear();
    }

    std::printf("errors logged by the board since start: %d", b.errorCount);
    for (const std::string& e : b.firstErrors)
        std::printf("\n  %s", e.c_str());
    std::printf("\nwindows asked for by the pieces: %d\n", b.app ? b.app->windows : 0);
    auto report = [](const char* what, const std::vector<double>& ratios) {
        std::printf("%s rounds:", what);
        for (double r : ratios)
            std::printf(" %.3f", r);
        std::printf("\n");
    };
    if (only != "load") {
        report("frame", frameRatios);
        PrintFigure("board_frame_ratio", frameRatios.empty() ? std::nan("") : Median(frameRatios), 1.5);
    }
    if (only != "frame") {
        report("load", loadRatios);
        PrintFigure("chapter_load_ratio", loadRatios.empty() ? std::nan("") : Median(loadRatios), 1.15);
    }
    g_board.reset();
    return 0;
}
