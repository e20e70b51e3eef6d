/*
 * Prepares an explosion animation when the bomb starts and, when it goes off, plays it, destroys
 * the bomb and pushes the pieces around. A double tap calls doBomb, which calls OnBomb; that
 * schedules doBomb on near bombs, so a chain runs through delayed events, not nested calls, and
 * isBombed lets a bomb reached twice go off once. The object must stay usable after
 * engine::Destroy until doBomb returns, as OnBomb still reads its transform and chapter.
 */
#include "src/objects/Bomb.h"

#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Rigidbody2D.h"
#include "src/level/Chapter.h"
#include "src/level/LevelLog.h"
#include "src/level/MoveObject.h"
#include "src/libCommon/DelayEvent.h"
#include "src/objects/Glass.h"
#include "src/sound/SoundManager.h"

namespace {
constexpr float kFixedAngularDrag = 0.1f;
constexpr float kDraggableAngularDrag = 5.0f;
constexpr float kExplosionScale = 2.0f;
constexpr float kExplosionNearer = 0.1f; // world units towards the viewer
} // namespace

void Bomb::Start() {
    engine::Ref<Bomb> self = engine::RefTo(this);
    libCommon::MySeqanima::CreateAnima(
        "multiple/bao1",
        [self](libCommon::MySeqanima* anima) {
            if (!anima) return;
            if (!self) {
                // The bomb went before its explosion arrived: nobody will show or remove it.
                anima->Destroy();
                return;
            }
            self->_seqAnima = engine::RefTo(anima);
            engine::Transform& t = anima->gameObject()->transform();
            // Placed beside the bomb and not under it, so that it outlives the bomb; the shared
            // parent also lets doBomb copy the local position straight across.
            t.SetParent(self->gameObject()->transform().parent(), false);
            t.setLocalScale({kExplosionScale, kExplosionScale, 0});
        },
        kExplosionDur, false);
}

void Bomb::FixedUpdate() {
    BaseObject::FixedUpdate();
    // Dragging places the body every frame; speed gathered from gravity meanwhile would throw
    // it away on release.
    if (!_drag) _drag = gameObject()->GetComponent<MoveObject>();
    if (!_drag || !_drag->enabled() || !_drag->isClick) return;
    if (auto rb = GetRigidbody()) {
        rb->setVelocity({0, 0});
        rb->setAngularVelocity(0);
    }
}

void Bomb::onLoadData() {
    BaseObject::onLoadData();
    isBombed = false;
    if (_cfg) Shape = static_cast<enObjShape>(_cfg->nShape);
    _oldShape = Shape;
    _fBombRange = GetFloat("brange", 4.5f);
    _fMaxBombPower = GetFloat("maxPower", 0.65f);
    _fMinBombPower = GetFloat("minPower", 0.1f);
    _isLead = GetInt("blead", 1) == 1;
    // ChainDelayMs and OnBomb divide by the range, so zero must not get through.
    if (_fBombRange <= 0) {
        LevelLog::Error("bomb '" + GetObjName() + "' brange " + std::to_string(_fBombRange) +
                        " is not above 0, 4.5 used by onLoadData");
        _fBombRange = 4.5f;
    }
    LoadShape();
    SetPhyMat("bomb");
}

void Bomb::LoadShape() {
    const bool draggable = Shape != EOS_General;
    LoadImage(draggable ? "bomb1" : "bomb");
    if (auto rb = GetRigidbody()) rb->setAngularDrag(draggable ? kDraggableAngularDrag : kFixedAngularDrag);
    if (auto drag = gameObject()->GetComponent<MoveObject>())
        drag->setEnabled(draggable);
    else if (draggable)
        LevelLog::Error("bomb '" + GetObjName() + "' has no MoveObject and cannot be dragged by LoadShape");
}

void Bomb::onAttrChange() {
    if (Shape == _oldShape) return;
    _oldShape = Shape;
    if (_cfg) _cfg->nShape = Shape;
    LoadShape();
}

bool Bomb::onMakeData() {
    AddVal("brange", _fBombRange);
    AddVal("maxPower", _fMaxBombPower);
    AddVal("minPower", _fMinBombPower);
    AddVal("blead", _isLead ? 1 : 0);
    return BaseObject::onMakeData();
}

void Bomb::HintFade() {
    if (_cfg && _cfg->bHelpObj)
        if (Chapter* ch = GetMgr()) ch->HideHelps();
}

void Bomb::onDbTouch() {
    doBomb({});
    // Only a tap hides the helps; a bomb set off by a neighbour goes through doBomb alone.
    HintFade();
}

int64_t Bomb::ChainDelayMs(float d) const {
    // With range 4.5, a distance of 0 gives 500 ms and 2.25 gives 250 ms; near the chain limit,
    // 0.7 × 4.5 = 3.15, about 150 ms are left.
    return static_cast<int64_t>((1.0f - d / _fBombRange) * kChainDelayMs);
}

void Bomb::doBomb(const engine::Ref<Bomb>& guide) {
    if (isBombed) return;
    isBombed = true;
    if (_seqAnima) {
        const engine::Vec3 p = gameObject()->transform().localPosition();
        _seqAnima->gameObject()->transform().setLocalPosition({p.x, p.y, p.z - kExplosionNearer});
        _seqAnima->Play(nullptr);
        // The timer holds its own reference, because the bomb is gone when it fires.
        engine::Ref<libCommon::MySeqanima> anima = _seqAnima;
        libCommon::DelayEvent::AddEvent(
            [anima] {
                if (anima) anima->Destroy();
            },
            static_cast<int64_t>(std::trunc(kExplosionDur)) * 1000);
    }
    engine::Destroy(gameObject());
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySE("explosion");
    OnBomb(guide);
}

void Bomb::OnBomb(const engine::Ref<Bomb>& guide) {
    Chapter* ch = GetMgr();
    if (!ch) {
        LevelLog::Error("bomb '" + GetObjName() + "' has no chapter to blast by OnBomb");
        return;
    }
    const engine::Vec3 centre = gameObject()->transform().localPosition();
    engine::Ref<Bomb> self = engine::RefTo(this);
    ch->ForEach([&](BaseObject& obj) {
        if (&obj == this || !obj.hasRigidbody()) return;
        // Local positions are compared, so the pieces are expected to share one parent space.
        // Depth counts in d, though the push is flattened below.
        const engine::Vec3 delta = obj.gameObject()->transform().localPosition() - centre;
        const float d = glm::length(delta);
        if (d > _fBombRange) return;
        // Linear from centre to edge: with range 4.5, minimum 0.1 and maximum 0.65, a distance of
        // 2.25 gives 0.1 + 0.5 × 0.55 = 0.375, a push of length 37.5 at equal depth.
        const float power =
            _fMinBombPower + (_fBombRange - d) / _fBombRange * (_fMaxBombPower - _fMinBombPower);
        // A piece on the very centre has no direction, and normalising would divide by zero; it
        // gets no push but can still be set off or broken below.
        engine::Vec3 f = d > 1e-6f ? delta / d * power * 100.0f : engine::Vec3{0, 0, 0};
        f.z = 0;
        obj.AddForce(f, kPushDecay);
        if (auto* bomb = dynamic_cast<Bomb*>(&obj)) {
            engine::Ref<Bomb> other = engine::RefTo(bomb);
            // The bomb that set this one off is pushed like the rest but not scheduled again.
            if (other == guide) return;
            if (bomb->_isLead && d / _fBombRange < kChainRatio) {
                libCommon::DelayEvent::AddEvent(
                    [other, self] {
                        // Either bomb may have gone during the delay; an empty self just means
                        // there is no guide to leave out.
                        if (other) other->doBomb(self);
                    },
                    ChainDelayMs(d));
            }
            return;
        }
        if (auto* glass = dynamic_cast<Glass*>(&obj)) glass->Destructon({f.x, f.y});
    });
}
