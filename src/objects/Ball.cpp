/*
 * Loads a ball's number and picture, keeps its overlay and number upright, and ends it by arrival
 * or loss. onSucess finishes when the effect's load answers and Destructon works through two
 * delayed events, so both set a flag at once and their callbacks check that the ball still exists.
 * Destructon leads to onFail, or straight to LoseChapter when the ball has gone by then; a
 * shattering ball can no longer arrive.
 */
#include "src/objects/Ball.h"

#include <cstring>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider2D.h"
#include "src/level/AppObject.h"
#include "src/level/LevelLog.h"
#include "src/libCommon/DelayEvent.h"
#include "src/objects/MyDestructon.h"
#include "src/objects/PieceNum.h"
#include "src/progress/GameData.h"
#include "src/resmgr/ResLoader.h"
#include "src/sound/SoundManager.h"

void Ball::Start() {
    if (engine::Transform* img = gameObject()->transform().Find("img")) _tsGai = engine::RefTo(img);
}

void Ball::Update() {
    // The overlay and the number stay upright while the ball rolls.
    KeepUpright(_tsGai.Get(), _gaiUpright);
    if (_tsNum && _tsNum->gameObject()->activeSelf()) KeepUpright(_tsNum.Get(), _numUpright);
}

void Ball::KeepUpright(engine::Transform* t, Upright& last) {
    if (!t) return;
    // Set upright again, a child that has not moved (nor changed parent) under a parent turned
    // the same, bit for bit, would get the value it holds.
    if (last.child.Get() == t && t->poseStamp() <= last.at) {
        // last.parent is a raw pointer, read only after the stamp test has shown the child
        // unmoved; otherwise it might be that of a former parent.
        const engine::Quat turn = last.parent->rotation();
        // Comparing bits can at worst cost a needless turn: 0 and -0 are equal but differ here,
        // and the child is simply set again.
        if (std::memcmp(&turn, &last.parentRotation, sizeof turn) == 0) return;
    }
    engine::Transform* parent = t->parent();
    if (!parent) {
        t->setRotation(engine::Quat(1, 0, 0, 0));
        // Without a parent there is no rotation to compare with, so the record is cleared and the
        // next call sets the child again.
        last.child = {};
        return;
    }
    last.parentRotation = parent->rotation();
    t->setRotation(engine::Quat(1, 0, 0, 0));
    last.child = engine::RefTo(t);
    last.parent = parent;
    // Read after setRotation, so that this write does not count as a later move.
    last.at = engine::Transform::poseClock();
}

void Ball::onLoadData() {
    BaseObject::onLoadData();
    Shape = static_cast<enObjShape>(_cfg ? _cfg->nShape : 0);
    _num = GetInt("ballNum", 0);
    _bnofail = GetInt("ballfail", 0) == 1;
    LoadShape();
    if (engine::Transform* num = gameObject()->transform().Find("num")) _tsNum = engine::RefTo(num);
    ShowNum();
}

void Ball::LoadShape() {
    _oldShape = Shape;
    int level = 0;
    // Without game data the level stays 0 and the picture is "ball0"; the shape has no part in the
    // name.
    if (GameData* gd = GameData::Instance()) {
        std::vector<int> huizNum;
        level = gd->GetAttainment(huizNum);
    }
    LoadImage("ball" + std::to_string(level));
    SetPhyMat("ball");
}

void Ball::ShowNum() {
    _oldNum = _num;
    PieceNum::Show(*this, _tsNum.Get(), _num);
}

void Ball::onAttrChange() {
    if (Shape != _oldShape) {
        if (_cfg) _cfg->nShape = Shape;
        LoadShape();
    }
    if (_num != _oldNum) ShowNum();
}

bool Ball::onMakeData() {
    SetVal("ballNum", _num, 0);
    SetVal("ballfail", _bnofail ? 1 : 0, 0);
    return BaseObject::onMakeData();
}

void Ball::onSucess(BaseObject& aim, std::function<void()> onFinsh) {
    // A ball that bounces out and in again while its effect loads is still one arrival.
    if (_bArrived || _bShattering) return;
    _bArrived = true;
    engine::Ref<Ball> self = engine::RefTo(this);
    engine::Ref<BaseObject> aimRef = engine::RefTo(&aim);
    auto arrive = [self, aimRef, onFinsh](engine::Ref<engine::GameObject> pfx) {
        // A ball destroyed during the load is not counted: onFinsh is left uncalled.
        if (!self) return;
        if (!pfx) LevelLog::Error("pfx/sucessPfx did not load for '" + self->GetObjName() + "' by onSucess");
        self->StaticRigidbody(engine::RigidbodyType2D::Static);
        // An aim that has gone meanwhile costs only the new parent; sound and onFinsh still
        // follow.
        if (aimRef) self->gameObject()->SetParent(aimRef->gameObject(), true);
        if (SoundManager* sm = SoundManager::Instance()) sm->PlaySE("win");
        if (onFinsh) onFinsh();
    };
    if (!_resLoader) {
        // Without a loader the arrival still counts, only without the effect.
        arrive({});
        return;
    }
    _resLoader->LoadPfx("pfx/sucessPfx", arrive, &gameObject()->transform());
}

void Ball::LoseChapter(AppObject* app) {
    if (SoundManager* sm = SoundManager::Instance()) sm->PlaySE("fail");
    if (app)
        app->OpenUI("UIFail", kFailFade);
    else
        LevelLog::Error("ball lost but it has no application to open UIFail by onFail");
}

void Ball::onFail(int nType) {
    if (nType != 0 && _bnofail) {
        engine::Destroy(gameObject());
        return;
    }
    if (_bLost) return;
    _bLost = true;
    LoseChapter(_App.Get());
}

void Ball::Destructon() {
    if (_bShattering) return;
    _bShattering = true;
    auto des = gameObject()->AddComponent<MyDestructon>();
    des->_force = kShatterForce;
    des->_radius = kShatterRadius;
    // The cutter reads the outline of a box or polygon collider.
    gameObject()->AddComponent<engine::BoxCollider2D>();

    engine::Ref<Ball> self = engine::RefTo(this);
    libCommon::DelayEvent::AddEvent(
        [self] {
            if (!self) return;
            self->StaticRigidbody(engine::RigidbodyType2D::Static);
            if (auto d = self->gameObject()->GetComponent<MyDestructon>())
                d->DoDestructon({0, 0}, true, nullptr, kShatterFadeS);
        },
        kShatterDelayMs);
    // The shattered ball is gone by then: what the loss needs is taken now.
    engine::Ref<AppObject> app = _App;
    const bool bnofail = _bnofail;
    libCommon::DelayEvent::AddEvent(
        [self, app, bnofail] {
            if (self) {
                // onFail applies both _bnofail and _bLost, so a ball already lost does not open
                // the window twice.
                self->onFail(2);
                return;
            }
            // With the ball gone, a _bnofail one needs nothing more, as onFail would only have
            // removed it.
            if (!bnofail) LoseChapter(app.Get());
        },
        kShatterFailMs);
}
