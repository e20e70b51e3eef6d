/*
 * Runs a coin that can time out under a ring on the canvas, or be touched by a ball, slide to its
 * centre and burst. onLoadData leads to LoadShape, which hides a used coin or starts the
 * countdown; OnTriggerEnter2D leads through Collect to a delayed Burst. Loads, tweens and delayed
 * events can answer after the coin has gone, so their callbacks hold a reference and test it
 * first, and the countdown also watches isDestroy and its ring.
 */
#include "src/objects/Bonus.h"

#include "engine/anim/Animation.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationCurve.h"
#include "engine/core/Application.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/Camera.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "src/level/Chapter.h"
#include "src/level/LevelLog.h"
#include "src/libCommon/DelayEvent.h"
#include "src/libCommon/MyTween.h"
#include "src/objects/Ball.h"
#include "src/objects/ContactPiece.h"
#include "src/progress/GameData.h"
#include "src/resmgr/ResLoader.h"

void Bonus::SetID(int id) {
    _id = id;
    GameData* gd = GameData::Instance();
    // LoadShape acts on this flag, so the id has to be set before onLoadData for a used coin to be
    // hidden. Without game data the coin counts as unused.
    _bIsUsed = gd && gd->CoinsIsUse(id);
}

void Bonus::onLoadData() {
    BaseObject::onLoadData();
    Chapter* ch = GetMgr();
    const ChapterCfg* cfg = ch ? ch->Cfg().get() : nullptr;
    fCDTime = GetFloat("bounscd", cfg ? cfg->fCoinsCD : 0);
    fScore = GetFloat("bscore", cfg ? cfg->fCoinsScore : 0);
    isDestroy = false;
    Shape = static_cast<enObjShape>(_cfg ? _cfg->nShape : 0);
    LoadShape();
}

void Bonus::LoadShape() {
    _oldShape = Shape;
    // Removing the old ring also ends the countdown tied to it, which would otherwise go on to
    // destroy the reloaded coin.
    RemoveCD();
    _fCountdown = 0;
    if (_bIsUsed) {
        if (Chapter* ch = GetMgr()) ch->UseCoins(*this);
        gameObject()->SetActive(false);
        return;
    }
    if (Shape != EOS_General) {
        Chapter* ch = GetMgr();
        const float chCD = ch && ch->Cfg() ? ch->Cfg()->fCoinsCD : 0;
        // The coin's own time goes first: 5 against a chapter's 8 gives 5, and 0 falls back to 8.
        // With both at 0 no countdown starts.
        if (GetApp() && (chCD > 0 || fCDTime > 0)) StartCountdown(fCDTime > 0 ? fCDTime : chCD);
        LoadImage("bonus1");
    } else {
        LoadImage("bonus0");
    }
}

void Bonus::StartCountdown(float fTime) {
    _fCountdown = fTime;
    engine::GameObject* holder = engine::GameObject::FindByPath("Canvas/bounscds");
    if (!holder || !_resLoader) {
        // The coin still runs out on time, only without its ring.
        LevelLog::Error("coin '" + GetObjName() + "': " + (holder ? "no loader" : "no Canvas/bounscds") +
                        ", countdown without a ring by LoadShape");
        RunCountdown({}, false, fTime);
        return;
    }
    engine::Ref<Bonus> self = engine::RefTo(this);
    _resLoader->loadGameObj(
        "himg/bounscd",
        [self, fTime](engine::Ref<engine::GameObject> display) {
            if (!self) {
                // The ring hangs under the canvas, not under the coin, so it would stay behind
                // once the coin has gone.
                if (display) engine::Destroy(display.Get());
                return;
            }
            self->OnCdArrived(display, fTime);
        },
        &holder->transform());
}

void Bonus::OnCdArrived(engine::Ref<engine::GameObject> display, float fTime) {
    // The coin may have been collected or hidden while the ring loaded; a late ring is thrown
    // away.
    if (isDestroy || _bCollected || !gameObject()->activeInHierarchy()) {
        if (display) engine::Destroy(display.Get());
        return;
    }
    if (!display) {
        LevelLog::Error("coin '" + GetObjName() + "': himg/bounscd did not load, countdown without a ring");
        RunCountdown({}, false, fTime);
        return;
    }
    const float screenRatio =
        static_cast<float>(engine::Camera::pixelWidth()) / engine::Camera::pixelHeight();
    _fUiWidth = static_cast<float>(engine::Camera::pixelWidth());
    if (engine::GameObject* canvas = engine::GameObject::FindByPath("Canvas")) {
        if (auto scaler = canvas->GetComponent<engine::CanvasScaler>())
            _fUiWidth = scaler->referenceResolution().x;
        else
            LevelLog::Error("Canvas has no CanvasScaler, the screen width is taken by UpdateCdPos");
    }
    // The height follows from the screen's proportions: a 1080 × 1920 screen with a reference
    // width of 720 gives 720 / 0.5625 = 1280.
    _fUiHeight = _fUiWidth / screenRatio;
    // Set before UpdateCdPos, which does nothing without it, and before RunCountdown, which copies
    // it.
    _goCdobj = display;
    UpdateCdPos();
    engine::Ref<engine::Image> ring;
    if (engine::GameObject* prog = display->Find("prog")) ring = prog->GetComponent<engine::Image>();
    if (!ring) LevelLog::Error("himg/bounscd has no image \"prog\"; the coin runs out unseen");
    RunCountdown(ring, true, fTime);
}

void Bonus::RunCountdown(engine::Ref<engine::Image> ring, bool withDisplay, float fTime) {
    engine::Ref<Bonus> self = engine::RefTo(this);
    engine::Ref<engine::GameObject> display = _goCdobj;
    auto tween = libCommon::MyTween::To(
        [self, ring, display, withDisplay](float v) {
            // withDisplay tells a ring that was removed from one that was never there: the first
            // ends the countdown, the second lets it run on.
            if (!self || self->isDestroy || (withDisplay && !display)) return false;
            if (ring) ring->setFillAmount(v);
            return true;
        },
        1.0f, 0.0f, fTime);
    tween->OnComplete([self] {
        if (!self) return;
        self->RemoveCD();
        engine::Destroy(self->gameObject());
    });
}

void Bonus::UpdateCdPos() {
    if (!_goCdobj) return;
    engine::Camera* cam = engine::Camera::main();
    auto* rect = dynamic_cast<engine::RectTransform*>(&_goCdobj->transform());
    if (!cam || !rect) return;
    engine::Vec3 vp = cam->WorldToViewportPoint(gameObject()->transform().position());
    // The viewport runs from 0 to 1 across the screen: (0.5, 0.25) on 720 × 1280 gives (360, 320 +
    // kCdOffsetY).
    rect->setAnchoredPosition({vp.x * _fUiWidth, vp.y * _fUiHeight + kCdOffsetY});
}

void Bonus::RemoveCD() {
    if (_goCdobj) engine::Destroy(_goCdobj.Get());
    _goCdobj.Reset();
}

void Bonus::onLinkMove(engine::Vec3 vecDir) {
    // Moved first, so the ring is placed where the coin now is.
    BaseObject::onLinkMove(vecDir);
    UpdateCdPos();
}

void Bonus::OnTriggerEnter2D(engine::Collider2D& other) {
    BaseObject* obj = ContactPiece::Of(other);
    if (!obj || !dynamic_cast<Ball*>(obj)) return;
    // A second ball touching it during the slide does not count it again.
    if (_bCollected || isDestroy) return;
    _bCollected = true;
    Collect(*obj->gameObject());
}

void Bonus::Collect(engine::GameObject& ball) {
    // Ends the countdown tied to the ring, which could otherwise destroy the coin during the
    // slide.
    RemoveCD();
    gameObject()->SetParent(&ball, true);
    // Carried by the ball now: its trigger must not become part of the ball's body.
    for (auto& c : gameObject()->GetComponents<engine::Collider2D>())
        c->setEnabled(false);

    // Read after the new parent is set, so p is the offset from the ball; running it to 0 brings
    // the coin to the ball's centre even while the ball moves.
    const engine::Vec3 p = gameObject()->transform().localPosition();
    auto clip = std::make_shared<engine::AnimationClip>("Move");
    clip->SetCurve("localPosition.x", engine::AnimationCurve::EaseInOut(0, p.x, kCollectS, 0));
    clip->SetCurve("localPosition.y", engine::AnimationCurve::EaseInOut(0, p.y, kCollectS, 0));
    clip->SetCurve("localScale.x", engine::AnimationCurve::Linear(0, 1, kCollectS, kCollectScale));
    clip->SetCurve("localScale.y", engine::AnimationCurve::Linear(0, 1, kCollectS, kCollectScale));
    auto anim = gameObject()->GetComponent<engine::Animation>();
    if (!anim) anim = gameObject()->AddComponent<engine::Animation>();
    anim->setPlayAutomatically(false);
    anim->AddClip(clip, "Move");
    anim->Play("Move");

    // The chapter hears of the coin at the touch, before the slide and the burst are over.
    if (Chapter* ch = GetMgr()) ch->UseCoins(*this);

    engine::Ref<Bonus> self = engine::RefTo(this);
    libCommon::DelayEvent::AddEvent(
        [self] {
            if (self) self->Burst();
        },
        kBurstDelayMs);
}

void Bonus::Burst() {
    engine::Ref<Bonus> self = engine::RefTo(this);
    // The coin stays until the load has answered; its position is read before it is destroyed and
    // given to the effect, which has the same parent. If the coin has already gone, the effect
    // appears at the parent's origin.
    auto done = [self](engine::Ref<engine::GameObject> pfx) {
        engine::Vec3 last{0, 0, 0};
        const bool had = static_cast<bool>(self);
        if (had) {
            last = self->gameObject()->transform().localPosition();
            engine::Destroy(self->gameObject());
        }
        if (!pfx) {
            // Without the coin its ball has gone too, and the effect with it.
            if (had) LevelLog::Error("pfx/Bonus did not load by Burst");
            return;
        }
        pfx->transform().setLocalPosition(last);
        engine::Destroy(pfx.Get(), kBurstLifeMs);
    };
    engine::GameObject* parent = gameObject()->parent();
    if (!_resLoader || !parent) {
        // Called with no effect, done still removes the coin.
        done({});
        return;
    }
    _resLoader->LoadPfx("pfx/Bonus", done, &parent->transform());
}

void Bonus::OnDestroy() {
    // Set before the ring goes, as the countdown step and OnCdArrived test it.
    isDestroy = true;
    RemoveCD();
    BaseObject::OnDestroy();
}

void Bonus::onAttrChange() {
    if (Shape != _oldShape) {
        LevelLog::Info("shape change!!");
        if (_cfg) _cfg->nShape = Shape;
        LoadShape();
    }
}

bool Bonus::onMakeData() {
    // Only positive values are kept; with the key deleted, the next load takes the chapter's
    // value.
    if (fCDTime > 0)
        AddVal("bounscd", fCDTime);
    else
        DelVal("bounscd");
    if (fScore > 0)
        AddVal("bscore", fScore);
    else
        DelVal("bscore");
    return BaseObject::onMakeData();
}
