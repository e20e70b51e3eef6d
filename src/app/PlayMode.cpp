/*
 * Runs one chapter from loading to result. Start seeds the random numbers, wires the camera and
 * sets up a loading screen whose three steps, LoadUI, InitDestructon and LoadChapter, call addStep
 * on it as their work completes. Later the chapter's win or loss arrives through OpenUI, which
 * latches the outcome in _szResult, logs it and shows it on the display that LoadUI prepared.
 * Callbacks that may run later hold engine references and test them before use, since the object
 * behind one may be gone by then.
 */
#include "src/app/PlayMode.h"

#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "src/app/Loading.h"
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

namespace {
constexpr const char* kLoadingTemplate = "himg/Loading";
// The length handed to Loading::Init. The three step numbers below lie inside it and put the
// result display first and the chapter last.
constexpr int kLoadingFrames = 20;
constexpr int kStepUI = 5;
constexpr int kStepDestructon = 10;
constexpr int kStepChapter = 15;
constexpr const char* kWarmUpImage = "glass1";
constexpr float kWarmUpFade = 0.5f;

// Sends the message to the engine's log and to the game's own trace, so a failure shows up in
// both.
void ReportError(const std::string& msg) {
    engine::Log::Error(msg);
    libCommon::CommTrace::Error(msg);
}
} // namespace

// The loader has to be taken from the resource manager before the loading screen is started,
// because InitDestructon reads it. Without a manager the members keep the values they had.
void PlayMode::Start() {
    if (resmgr::ResManager* mgr = resmgr::ResManager::Instance()) {
        Loader = mgr->Loader;
        resShow = mgr->resShow;
    }
    // The millisecond part of the local time, as the game's play scene seeds it.
    const int64_t localMs = engine::Clock::UtcMillis() + engine::Clock::LocalOffsetSeconds() * 1000;
    // The remainder of a negative time is negative in C++, so 1000 is added and the remainder
    // taken again: -1 gives -1, then 999. The seed is therefore within 0 … 999. The zone offset is
    // in whole seconds and leaves the millisecond part as it is.
    engine::Random::InitState(static_cast<uint64_t>(((localMs % 1000) + 1000) % 1000));
    WireCamera();

    engine::GameObject* canvas = engine::GameObject::FindByPath("Canvas");
    if (!canvas) ReportError("no Canvas in the play scene by PlayMode.Start: the loading screen has no parent");
    engine::Ref<PlayMode> self = engine::RefTo(this);
    // The screen is handed over in a callback, so the steps are registered there, before Init is
    // given the frame count. Each lambda holds a reference to this object instead of a bare
    // pointer and does nothing once the object is gone.
    Loading::Load(
        canvas ? &canvas->transform() : nullptr,
        [self](engine::Ref<Loading> lobj) {
            if (!self || !lobj) return;
            lobj->addEvent(kStepUI, [self](Loading* l) { if (self) self->LoadUI(l); }, true);
            lobj->addEvent(kStepDestructon, [self](Loading* l) { if (self) self->InitDestructon(l); }, true);
            lobj->addEvent(kStepChapter, [self](Loading* l) { if (self) self->LoadChapter(l); }, true);
            lobj->Init(kLoadingFrames, [](int state) {
                if (state == 1) engine::EventLog::Write("loading done");
            });
        },
        kLoadingTemplate);
}

// Work queued in the delayed events or the tweens moves on only when it is pumped, and this is
// where the play scene does it. Delayed events go first, so a tween that one of them starts is
// already there for the tween update of the same frame.
void PlayMode::Update() {
    libCommon::DelayEvent::Update();
    libCommon::MyTween::Update();
}

// Fills in only what the scene left unset, so references set in the scene win. Scroll must be
// found before container, which is taken from the scroll view's content. A missing scroll view or
// content is logged and does not stop the start.
void PlayMode::WireCamera() {
    engine::Camera* cam = engine::Camera::main();
    auto mc = cam ? cam->gameObject()->GetComponent<MoveCamera>() : engine::Ref<MoveCamera>();
    if (!mc) {
        ReportError("the play scene's main camera has no MoveCamera by PlayMode.Start: the board cannot scroll");
        return;
    }
    if (!mc->Scroll)
        if (engine::GameObject* go = engine::GameObject::FindByPath("Canvas/Scroll"))
            mc->Scroll = go->GetComponent<engine::ScrollRect>();
    if (!mc->container && mc->Scroll) mc->container = mc->Scroll->content();
    if (!mc->canvas)
        if (engine::GameObject* go = engine::GameObject::FindByPath("Canvas"))
            mc->canvas = go->GetComponent<engine::Canvas>();
    if (!mc->Scroll || !mc->container)
        ReportError("the play scene has no scroll view with content under Canvas/Scroll by PlayMode.Start");
}

// Finds or makes the result display early and hides it, so that ShowResult has little left to do
// when the play ends. The step is counted even when there is no Canvas to put a display on.
void PlayMode::LoadUI(Loading* lobj) {
    // Development play has no windows; the result display takes their place.
    if (engine::GameObject* go = EnsureResultDisplay()) go->SetActive(false);
    lobj->addStep();
}

void PlayMode::InitDestructon(Loading* lobj) {
    // One throw-away sprite shattered while the loading screen is up, so that the first real
    // break does not pay for the set-up.
    engine::Ref<engine::GameObject> go = engine::GameObject::Create("DestructonWarmUp");
    go->AddComponent<engine::Rigidbody2D>();
    go->AddComponent<engine::BoxCollider2D>();
    engine::Ref<engine::SpriteRenderer> sr = go->AddComponent<engine::SpriteRenderer>();
    engine::Ref<MyDestructon> des = go->AddComponent<MyDestructon>();
    // The image may arrive after the loading screen has gone, so the callback keeps a reference
    // and tests it, where the bare lobj could dangle.
    engine::Ref<Loading> step = engine::RefTo(lobj);
    if (!Loader) {
        ReportError("no resource loader by InitDestructon");
        engine::Destroy(go.Get());
        lobj->addStep();
        return;
    }
    // Every way through this callback ends in addStep, so a missing image is logged but does not
    // hold the loading back. The object is destroyed here only when the shattering cannot be
    // started; otherwise it is left to DoDestructon.
    Loader->loadImage(kWarmUpImage, [go, sr, des, step](std::shared_ptr<engine::Texture> tex) {
        if (!tex) ReportError(std::string("image ") + kWarmUpImage + " is missing by InitDestructon");
        if (tex && go && sr && des) {
            sr->setSprite(engine::Sprite::Create(tex, {0, 0, static_cast<float>(tex->width()),
                                                       static_cast<float>(tex->height())},
                                                 {0, 0}));
            des->DoDestructon({0, 0}, false, nullptr, kWarmUpFade);
        } else if (go) {
            engine::Destroy(go.Get());
        }
        if (step) step->addStep();
    });
}

void PlayMode::LoadChapter(Loading* lobj) {
    GameData* gd = GameData::Instance();
    if (!gd) {
        ReportError("no game data by LoadChapter");
        return;
    }
    // Id 0 stands for no selection and becomes chapter 1. It is written back to the game data, so
    // later readers such as ChapterId see the same number.
    if (gd->SelChID() == 0) gd->SetSelChID(1);
    std::shared_ptr<ChapterCfg> cfg = gd->GetChCfg(gd->SelChID());
    if (!cfg) {
        ReportError("cur ch cfg is null by LoadChapter");
        return;
    }
    RegObj<Chapter>(nullptr, "", nullptr);
    engine::Ref<Chapter> chapter = Get<Chapter>();
    if (!chapter) {
        ReportError("no chapter in the play scene by LoadChapter");
        return;
    }
    // The touch handling is added only where the scene has not already put it on the chapter's
    // object, which avoids a second one.
    if (!chapter->gameObject()->GetComponent<TouchObject>()) chapter->gameObject()->AddComponent<TouchObject>();
    engine::Ref<Loading> step = engine::RefTo(lobj);
    engine::Ref<Chapter> ch = chapter;
    // The callback shares ownership of cfg, so the record outlives this method until loading ends.
    // If the chapter object has gone by then, the three counts are reported as 0.
    chapter->Load(cfg, [step, ch, cfg] {
        nlohmann::ordered_json fields;
        fields["chapter"] = cfg->id;
        fields["objects"] = ch ? ch->GetAllObj().size() : 0;
        fields["aims"] = ch ? ch->AimList().size() : 0;
        fields["balls"] = ch ? ch->BallList().size() : 0;
        engine::EventLog::Write("chapter loaded", fields);
        if (step) step->addStep();
    });
}

engine::Ref<Chapter> PlayMode::GetChapter() const { return Get<Chapter>(); }

// An empty _szResult means the play is still running and is written as "playing". Without a
// chapter the "balls" field is left out rather than written empty.
void PlayMode::ReportState(const std::string& szEvent) {
    nlohmann::ordered_json fields;
    fields["chapter"] = ChapterId();
    fields["result"] = _szResult.empty() ? "playing" : _szResult;
    if (auto ch = Get<Chapter>()) fields["balls"] = BallStates(*ch);
    engine::EventLog::Write(szEvent, fields);
}

// Prefers the id of the record the chapter really holds. Before that is loaded it falls back to
// the selected id, and to 0 when there is no game data either.
int PlayMode::ChapterId() const {
    if (auto ch = Get<Chapter>(); ch && ch->Cfg()) return ch->Cfg()->id;
    GameData* gd = GameData::Instance();
    return gd ? gd->SelChID() : 0;
}

// Maps a window name to a result. True means the name was understood, even if the result came too
// late to count; any other name is logged and gives false.
bool PlayMode::OpenUI(const std::string& szWinName, float /*fTime*/) {
    const char* result = nullptr;
    const char* title = nullptr;
    if (szWinName == "UISucess") {
        result = "won";
        title = "过关!";
    } else if (szWinName == "UIFail") {
        result = "lost";
        title = "失败";
    } else {
        ReportError("development play has no window " + szWinName + " by OpenUI");
        return false;
    }
    // This test must stay ahead of DoSucess and the log: after "UISucess", a later "UIFail" or a
    // second "UISucess" changes nothing, and the success is not carried out twice.
    if (!_szResult.empty()) return true; // the play already ended
    // Set before DoSucess is called, so a request for a window made from inside it already finds
    // the play ended.
    _szResult = result;
    nlohmann::ordered_json fields;
    fields["chapter"] = ChapterId();
    if (auto ch = Get<Chapter>()) {
        if (szWinName == "UISucess") {
            int stars = 0;
            // DoSucess fills stars through its reference parameter, so the call has to come before
            // the line that reads stars.
            fields["coins"] = ch->DoSucess(stars);
            fields["stars"] = stars;
        }
        fields["balls"] = BallStates(*ch);
    }
    engine::EventLog::Write(result, fields);
    ShowResult(title);
    return true;
}

// Gives one entry per record, in the order of BallList. A ball that no longer exists has only a
// state, while the others also carry name, number and position.
nlohmann::ordered_json PlayMode::BallStates(Chapter& ch) {
    // Where each ball ended: in an aim, still on the board, or gone (shattered or fallen out).
    auto round2 = [](float v) { return std::round(static_cast<double>(v) * 100.0) / 100.0; };
    // Started as an array explicitly, because a default json value is null and a chapter without
    // balls would otherwise log null instead of [].
    nlohmann::ordered_json balls = nlohmann::ordered_json::array();
    const auto& records = ch.BallList();
    for (size_t i = 0; i < records.size(); ++i) {
        nlohmann::ordered_json b;
        const engine::Ref<BaseObject>& ball = records[i];
        if (!ball) {
            b["state"] = "gone";
        } else {
            // A record that is not a Ball is still listed, with number 0 and the state "on board".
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

// Looks in three places in turn: the reference kept from an earlier call, the scene, and last a
// display built here. Returns null only when there is no Canvas.
engine::GameObject* PlayMode::EnsureResultDisplay() {
    if (_goResult) return _goResult.Get();
    engine::GameObject* canvas = engine::GameObject::FindByPath("Canvas");
    if (!canvas) {
        ReportError("no Canvas for the result display by PlayMode");
        return nullptr;
    }
    if (engine::GameObject* found = canvas->Find(kResultPath)) {
        _goResult = engine::RefTo(found);
        return found;
    }
    ReportError(std::string("the play scene has no ") + kResultPath + " below Canvas; a plain one is made by PlayMode");
    using engine::RectTransform;
    engine::Transform* parent = &canvas->transform();
    // Without a "ui" child the display hangs directly below the Canvas. It is then not at
    // kResultPath, and later calls reach it through _goResult.
    if (engine::GameObject* ui = canvas->Find("ui")) parent = &ui->transform();
    engine::Ref<engine::GameObject> root = RectTransform::CreateUIObject("PlayResult", parent);
    auto& rootRect = static_cast<RectTransform&>(root->transform());
    // Anchors at opposite corners with a zero size delta stretch the root over its whole parent.
    rootRect.setAnchors({0, 0}, {1, 1});
    rootRect.setSizeDelta({0, 0});
    auto addText = [&](const char* name, float y, int size) {
        engine::Ref<engine::GameObject> go = RectTransform::CreateUIObject(name, &root->transform());
        auto& rect = static_cast<RectTransform&>(go->transform());
        rect.setAnchoredPosition({0, y});
        // The box is 1.3 times the font size high, to leave room for the line: size 110 gives 143
        // and size 52 gives 67.6.
        rect.setSizeDelta({1000, static_cast<float>(size) * 1.3f});
        auto text = go->AddComponent<engine::Text>();
        text->setFontSize(size);
        text->setAlignment(engine::Text::Alignment::MiddleCenter);
        text->setColor({1, 1, 1, 1});
    };
    // ShowResult finds these two children by name, so the names must match there, and in a display
    // made in the scene too.
    addText("txtResult", 230, 110);
    addText("txtChapter", 125, 52);
    _goResult = root;
    return root.Get();
}

// A missing text is logged and the rest is still shown. The display is switched on last, after
// both texts are set, because LoadUI left it hidden.
void PlayMode::ShowResult(const std::string& szTitle) {
    engine::GameObject* go = EnsureResultDisplay();
    if (!go) return;
    auto setText = [go](const char* child, const std::string& text) {
        engine::GameObject* t = go->Find(child);
        auto com = t ? t->GetComponent<engine::Text>() : engine::Ref<engine::Text>();
        if (com)
            com->setText(text);
        else
            ReportError(std::string("the result display has no text ") + child + " by PlayMode");
    };
    setText("txtResult", szTitle);
    setText("txtChapter", "第 " + std::to_string(ChapterId()) + " 关");
    go->SetActive(true);
}
