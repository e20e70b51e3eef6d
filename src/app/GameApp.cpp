/*
 * Runs the play scene from its loading screen to the hand-over to home. Start queues three steps
 * on the loading screen, and each reports back through addStep once its own asynchronous work is
 * done. From then on Update drives the delayed events and tweens, while the windows and the R key
 * call the flow methods. _szResult ties these together: OpenUI sets it on the first win or loss,
 * and each path that loads or restarts a chapter clears it first, so the new run can have a result
 * of its own. Callbacks hold references and test them before use, because they run later.
 */
#include "src/app/GameApp.h"

#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/io/FileIO.h"
#include "engine/io/Paths.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "src/app/Loading.h"
#include "src/app/PageBackground.h"
#include "src/level/Chapter.h"
#include "src/level/MoveCamera.h"
#include "src/level/TouchObject.h"
#include "src/libCommon/CommTrace.h"
#include "src/libCommon/DelayEvent.h"
#include "src/libCommon/MyTween.h"
#include "src/objects/Ball.h"
#include "src/objects/MyDestructon.h"
#include "src/progress/GameData.h"
#include "src/resmgr/ResManager.h"
#include "src/ui/UIBtns.h"
#include "src/ui/UIFail.h"
#include "src/ui/UIGameEnd.h"
#include "src/ui/UIMgr.h"
#include "src/ui/UIPause.h"
#include "src/ui/UISucess.h"
#include "src/ui/WindowServices.h"

namespace {
constexpr const char* kLoadingTemplate = "himg/Loading";
constexpr int kLoadingFrames = 20;
// The steps are ordered by frame: the windows are requested before the chapter is built, and all
// three lie below kLoadingFrames, the count given to Init.
constexpr int kStepUI = 5;
constexpr int kStepDestructon = 10;
constexpr int kStepChapter = 15;
constexpr const char* kWarmUpImage = "glass1";
constexpr float kWarmUpFade = 0.5f;

// Sends the message to both the engine log and the shared trace, so a failure shows up in either
// one.
void ReportError(const std::string& msg) {
    engine::Log::Error(msg);
    libCommon::CommTrace::Error(msg);
}
} // namespace

void GameApp::Start() {
    // Without a resource manager both pointers keep their values, so the users of Loader must cope
    // with null; InitDestructon tests it itself.
    if (resmgr::ResManager* mgr = resmgr::ResManager::Instance()) {
        Loader = mgr->Loader;
        resShow = mgr->resShow;
    }
    // The millisecond part of the local time, as the game's play scene seeds it.
    const int64_t localMs = engine::Clock::UtcMillis() + engine::Clock::LocalOffsetSeconds() * 1000;
    // Adding 1000 before the second remainder keeps the seed within 0 to 999 even for a negative
    // time: -250 % 1000 is -250, which becomes 750. The zone offset is a whole number of seconds,
    // so it does not alter the millisecond part.
    engine::Random::InitState(static_cast<uint64_t>(((localMs % 1000) + 1000) % 1000));
    WireCamera();

    engine::GameObject* canvas = engine::GameObject::FindByPath("Canvas");
    if (!canvas)
        ReportError("no Canvas in the play scene by GameApp.Start: the loading screen has no parent");
    // Captured by the callbacks below in place of the raw pointer, so that each can test whether
    // the application object is still there.
    engine::Ref<GameApp> self = engine::RefTo(this);
    Loading::Load(
        canvas ? &canvas->transform() : nullptr,
        [self](engine::Ref<Loading> lobj) {
            if (!self || !lobj) return;
            // All three steps are registered before Init receives the frame count, so none is
            // missing when the counting is set up. Each handler gets the loading screen as its
            // argument and has to call addStep on it.
            lobj->addEvent(
                kStepUI,
                [self](Loading* l) {
                    if (self) self->LoadUI(l);
                },
                true);
            lobj->addEvent(
                kStepDestructon,
                [self](Loading* l) {
                    if (self) self->InitDestructon(l);
                },
                true);
            lobj->addEvent(
                kStepChapter,
                [self](Loading* l) {
                    if (self) self->LoadChapter(l);
                },
                true);
            // Only state 1 is treated as the end of loading; other states pass without a log entry
            // or an ad.
            lobj->Init(kLoadingFrames, [](int state) {
                if (state != 1) return;
                engine::EventLog::Write("loading done");
                WindowServices::DoShowAd(kLoadedAdId, nullptr);
            });
        },
        kLoadingTemplate);
}

void GameApp::Update() {
    if (engine::Input::GetKeyDown(engine::KeyCode::Escape))
        if (auto pause = GetUI<UIPause>()) pause->Open(kFade, nullptr);
    if (engine::Input::GetKeyDown(engine::KeyCode::R)) RestartKey();
    // NextCh relies on this call: the chapter it schedules is loaded only when the delayed events
    // are pumped.
    libCommon::DelayEvent::Update();
    libCommon::MyTween::Update();
}

// Fills only what the scene left empty, so references set in the scene win. The scroll view must
// be settled first, because the container is taken from its content.
void GameApp::WireCamera() {
    engine::Camera* cam = engine::Camera::main();
    auto mc = cam ? cam->gameObject()->GetComponent<MoveCamera>() : engine::Ref<MoveCamera>();
    if (!mc) {
        ReportError(
            "the play scene's main camera has no MoveCamera by GameApp.Start: the board cannot scroll");
        return;
    }
    if (!mc->Scroll)
        if (engine::GameObject* go = engine::GameObject::FindByPath("Canvas/Scroll"))
            mc->Scroll = go->GetComponent<engine::ScrollRect>();
    if (!mc->container && mc->Scroll) mc->container = mc->Scroll->content();
    if (!mc->canvas)
        if (engine::GameObject* go = engine::GameObject::FindByPath("Canvas"))
            mc->canvas = go->GetComponent<engine::Canvas>();
    // Checked after both lookups, so one message covers a missing scroll view as well as one
    // without content.
    if (!mc->Scroll || !mc->container)
        ReportError("the play scene has no scroll view with content under Canvas/Scroll by GameApp.Start");
}

// Works in two asynchronous stages: CreateUI makes the window manager under Canvas/ui, then the
// manager creates its windows. The step is reported from the second callback, when GetUI can find
// them.
void GameApp::LoadUI(Loading* lobj) {
    engine::Ref<GameApp> self = engine::RefTo(this);
    engine::Ref<Loading> step = engine::RefTo(lobj);
    CreateUI<UIMgr>(
        [self, step](engine::Ref<UIMgr> mgr) {
            if (!self) return;
            if (!mgr) {
                ReportError("no Canvas/ui for the windows by LoadUI");
                return;
            }
            mgr->Create(
                [self, step] {
                    if (!self) return;
                    // The button bar is opened before the step is reported, so it has been asked
                    // to show by the time the loading screen counts this step.
                    if (auto btns = self->GetUI<UIBtns>()) btns->Open(kFade, nullptr);
                    if (step) step->addStep();
                },
                self.Get());
        },
        nullptr, "Canvas/ui");
}

// Builds a complete breakable object in code, gives it an image and shatters it. The step is
// reported whether or not the image arrives, so a missing picture costs only the warm-up and does
// not hold up the loading.
void GameApp::InitDestructon(Loading* lobj) {
    // One throw-away sprite shattered while the loading screen is up, so that the first real
    // break does not pay for the set-up.
    engine::Ref<engine::GameObject> go = engine::GameObject::Create("DestructonWarmUp");
    go->AddComponent<engine::Rigidbody2D>();
    go->AddComponent<engine::BoxCollider2D>();
    engine::Ref<engine::SpriteRenderer> sr = go->AddComponent<engine::SpriteRenderer>();
    engine::Ref<MyDestructon> des = go->AddComponent<MyDestructon>();
    engine::Ref<Loading> step = engine::RefTo(lobj);
    // Without a loader no callback would ever run, so the object is removed and the step reported
    // right here.
    if (!Loader) {
        ReportError("no resource loader by InitDestructon");
        engine::Destroy(go.Get());
        lobj->addStep();
        return;
    }
    Loader->loadImage(kWarmUpImage, [go, sr, des, step](std::shared_ptr<engine::Texture> tex) {
        if (!tex) ReportError(std::string("image ") + kWarmUpImage + " is missing by InitDestructon");
        // The image may arrive after the object or one of its components is gone, so all of them
        // are tested along with the texture.
        if (tex && go && sr && des) {
            // The rectangle covers the whole texture: one of 64 by 32 pixels gives {0, 0, 64, 32}.
            sr->setSprite(engine::Sprite::Create(
                tex, {0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())}, {0, 0}));
            // In this branch the object is handed to DoDestructon with a fade of 0.5; only the
            // branch without a shatter destroys it here.
            des->DoDestructon({0, 0}, false, nullptr, kWarmUpFade);
        } else if (go) {
            engine::Destroy(go.Get());
        }
        if (step) step->addStep();
    });
}

// Picks the chapter record, registers the scene's Chapter object and starts its load. Each check
// comes before the load, so a missing record or object leaves the chapter untouched.
void GameApp::LoadChapter(Loading* lobj) {
    GameData* gd = GameData::Instance();
    if (!gd) {
        ReportError("no game data by LoadChapter");
        return;
    }
    // A selection of 0 means that no chapter has been chosen yet; the first one is then played.
    if (gd->SelChID() == 0) gd->SetSelChID(1);
    std::shared_ptr<ChapterCfg> cfg = gd->GetChCfg(gd->SelChID());
    if (!cfg) {
        ReportError("cur ch cfg is null by LoadChapter");
        return;
    }
    // Registration has to come before Get, which looks up the registered object.
    RegObj<Chapter>(nullptr, "", nullptr);
    engine::Ref<Chapter> chapter = Get<Chapter>();
    if (!chapter) {
        ReportError("no chapter in the play scene by LoadChapter");
        return;
    }
    // Added only when absent, so a scene that already carries the component does not end up with
    // two touch handlers.
    if (!chapter->gameObject()->GetComponent<TouchObject>())
        chapter->gameObject()->AddComponent<TouchObject>();
    engine::Ref<Loading> step = engine::RefTo(lobj);
    engine::Ref<Chapter> ch = chapter;
    engine::Ref<GameApp> self = engine::RefTo(this);
    // An old result left here would make OpenUI ignore the outcome of the new run.
    _szResult.clear();
    // The background is requested before the step is reported, so that it is under way while the
    // loading screen still counts.
    chapter->Load(cfg, [self, step] {
        if (self) self->OnChapterLoaded();
        if (step) step->addStep();
    });
}

// Shared end of both load paths, the loading screen's and NextCh's. It tolerates a chapter that
// has gone meanwhile: the log then shows zeros and the background stays as it was.
void GameApp::OnChapterLoaded() {
    auto ch = Get<Chapter>();
    nlohmann::ordered_json fields;
    fields["chapter"] = ch && ch->Cfg() ? ch->Cfg()->id : 0;
    fields["objects"] = ch ? ch->GetAllObj().size() : 0;
    fields["aims"] = ch ? ch->AimList().size() : 0;
    fields["balls"] = ch ? ch->BallList().size() : 0;
    engine::EventLog::Write("chapter loaded", fields);
    if (ch && ch->Cfg()) ShowBackground(*ch->Cfg());
}

void GameApp::ShowBackground(const ChapterCfg& cfg) {
    engine::GameObject* go = engine::GameObject::FindByPath("Background");
    auto bk = go ? go->GetComponent<PageBackground>() : engine::Ref<PageBackground>();
    if (!bk) {
        ReportError("no Background with a PageBackground in the play scene by ShowBackground");
        return;
    }
    GameData* gd = GameData::Instance();
    // Without game data a page is taken to hold 10 chapters, so that the page of the chapter can
    // still be worked out.
    bk->Show(Loader, cfg, gd ? gd->PageChCount() : 10);
}

void GameApp::ToHome() {
    engine::EventLog::Write("to home");
    // The scene file is looked for first, because loading replaces the running scene and the
    // fallback below needs it intact.
    const std::string scene = engine::Paths::ResourcesFolder() + "/scenes/" + kHomeScene + ".json";
    if (!engine::FileIO::Exists(scene)) {
        // A build without the home scene (development play) plays the chapter again instead.
        ReportError(std::string("no home scene ") + kHomeScene + "; the chapter starts again by ToHome");
        // The windows are hidden and the button bar reopened, with a time of 0 instead of kFade,
        // since the scene is kept and would otherwise still show the window that asked for home.
        if (auto win = uiMgr()) win->HideAllWindow();
        if (auto btns = GetUI<UIBtns>()) btns->Open(0, nullptr);
        Restart();
        return;
    }
    engine::Application::Current().LoadScene(kHomeScene);
}

void GameApp::RestartKey() {
    // Before the chapter is registered there is nothing to restart, and returning here also avoids
    // the error that Restart would report.
    if (!Get<Chapter>()) return;
    // After the last chapter the only way out is home.
    if (auto end = GetUI<UIGameEnd>(); end && end->IsShow()) return;
    // As the restart button of whichever window is up.
    if (auto w = GetUI<UISucess>(); w && w->IsShow()) w->Close(kFade, nullptr);
    if (auto w = GetUI<UIFail>(); w && w->IsShow()) w->Close(kFade, nullptr);
    if (auto w = GetUI<UIPause>(); w && w->IsShow()) w->Close(kFade, nullptr);
    Restart();
}

// Runs the same chapter again on the existing object. The result is cleared before the chapter
// restarts, so an outcome reported during the restart already belongs to the new run.
void GameApp::Restart() {
    auto ch = Get<Chapter>();
    if (!ch) {
        ReportError("no chapter by Restart");
        return;
    }
    _szResult.clear();
    engine::EventLog::Write("restart");
    ch->Restart();
}

// Moves the selection on first, then checks the record and the chapter object, and only then
// closes the old chapter. A failed check therefore leaves the current board standing, although the
// selection has already moved.
void GameApp::NextCh() {
    GameData* gd = GameData::Instance();
    if (!gd) {
        ReportError("no game data by NextCh");
        return;
    }
    // False means there is no chapter to go on to, so the end window opens and the finished board
    // stays.
    if (!gd->toNextCh()) {
        if (auto end = GetUI<UIGameEnd>()) end->Open(kFade, nullptr);
        return;
    }
    if (gd->SelChID() == 0) gd->SetSelChID(1);
    std::shared_ptr<ChapterCfg> cfg = gd->GetChCfg(gd->SelChID());
    if (!cfg) {
        ReportError("cur ch cfg is null by NextCh");
        return;
    }
    auto ch = Get<Chapter>();
    if (!ch) {
        ReportError("no chapter by NextCh");
        return;
    }
    ch->CloseCh();
    _szResult.clear();
    engine::Ref<GameApp> self = engine::RefTo(this);
    // The new load waits 200 ms after CloseCh. The lambda keeps the record alive through its
    // shared pointer, but looks the chapter object up again, as it may be gone by then.
    libCommon::DelayEvent::AddEvent(
        [self, cfg] {
            if (!self) return;
            if (auto c = self->Get<Chapter>())
                c->Load(cfg, [self] {
                    if (self) self->OnChapterLoaded();
                });
        },
        kNextChDelayMs);
}

void GameApp::Skip() {
    GameData* gd = GameData::Instance();
    if (!gd) return;
    engine::Ref<GameApp> self = engine::RefTo(this);
    // NextCh runs from the callback, so the selection moves on only after PassChapter has
    // answered. The chapter is passed with an empty list and 0.
    gd->PassChapter({}, 0, [self] {
        if (self) self->NextCh();
    });
}

engine::Ref<Chapter> GameApp::GetChapter() const {
    return Get<Chapter>();
}

void GameApp::ReportState(const std::string& szEvent) {
    nlohmann::ordered_json fields;
    fields["chapter"] = ChapterId();
    fields["result"] = _szResult.empty() ? "playing" : _szResult;
    if (auto ch = Get<Chapter>()) fields["balls"] = BallStates(*ch);
    engine::EventLog::Write(szEvent, fields);
}

// Prefers the chapter really on the board to the selection, because the two differ between the
// NextCh call and the delayed load. With neither a record nor game data the answer is 0.
int GameApp::ChapterId() const {
    if (auto ch = Get<Chapter>(); ch && ch->Cfg()) return ch->Cfg()->id;
    GameData* gd = GameData::Instance();
    return gd ? gd->SelChID() : 0;
}

// Opens a window by name; the two result windows also close the books on the run. The result is
// stored and logged before the window is looked up, so it stands even if the window is missing and
// the call answers false.
bool GameApp::OpenUI(const std::string& szWinName, float fTime) {
    const bool win = szWinName == "UISucess";
    const bool lose = szWinName == "UIFail";
    if (win || lose) {
        // True although nothing opens: after a win has been stored, a late request for UIFail
        // counts as handled and changes nothing.
        if (!_szResult.empty()) return true; // the play already ended
        _szResult = win ? "won" : "lost";
        nlohmann::ordered_json fields;
        fields["chapter"] = ChapterId();
        if (auto ch = Get<Chapter>()) {
            if (win) {
                int stars = 0;
                // DoSucess returns the coins and fills stars through its reference, so the stars
                // may be written to the log only after this call.
                fields["coins"] = ch->DoSucess(stars);
                fields["stars"] = stars;
            }
            fields["balls"] = BallStates(*ch);
        }
        engine::EventLog::Write(_szResult, fields);
    }
    auto mgr = uiMgr();
    engine::Ref<BaseWin> window = mgr ? mgr->GetWindow(szWinName) : engine::Ref<BaseWin>();
    if (!window) {
        ReportError("no window " + szWinName + " by OpenUI");
        return false;
    }
    window->Open(fTime, nullptr);
    return true;
}

// Gives one entry per record in list order, also for balls that are gone, so an index means the
// same ball in each report of a run.
nlohmann::ordered_json GameApp::BallStates(Chapter& ch) {
    // Where each ball ended: in an aim, still on the board, or gone (shattered or fallen out).
    auto round2 = [](float v) { return std::round(static_cast<double>(v) * 100.0) / 100.0; };
    nlohmann::ordered_json balls = nlohmann::ordered_json::array();
    const auto& records = ch.BallList();
    for (size_t i = 0; i < records.size(); ++i) {
        nlohmann::ordered_json b;
        const engine::Ref<BaseObject>& ball = records[i];
        if (!ball) {
            b["state"] = "gone";
        } else {
            // An object in the list that is not a Ball is still reported, with number 0 and the
            // state "on board".
            auto* typed = dynamic_cast<Ball*>(ball.Get());
            b["name"] = ball->GetObjName();
            b["num"] = typed ? typed->GetNum() : 0;
            b["state"] = typed && typed->HasArrived() ? "arrived" : "on board";
            engine::Vec3 p = ball->gameObject()->transform().position();
            b["x"] = round2(p.x);
            b["y"] = round2(p.y);
        }
        balls.push_back(std::move(b));
    }
    return balls;
}
