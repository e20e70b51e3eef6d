#include "src/objects/Fan.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "src/level/Chapter.h"
#include "src/level/LevelLog.h"
#include "src/libCommon/MySeqanima.h"

bool Fan::IsRunning() const {
    return _seqAnima && _seqAnima->isPlaying();
}

void Fan::Start() {
    engine::Ref<Fan> self = engine::RefTo(this);
    libCommon::MySeqanima::CreateAnima(
        "multiple/fan",
        [self](libCommon::MySeqanima* anima) {
            if (!self) {
                anima->Destroy();
                return;
            }
            self->_seqAnima = engine::RefTo(anima);
            engine::Transform& t = *anima->transform();
            t.setLocalRotation(engine::Quat(1, 0, 0, 0));
            t.setLocalPosition({0, 0, kAnimaZ});
        },
        kAnimaDur, true, nullptr, transform());
}

void Fan::onTouch() {
    if (_seqAnima) {
        if (_seqAnima->isPlaying()) {
            _seqAnima->Stop();
        } else {
            _seqAnima->Play(nullptr);
            if (_cfg && _cfg->bHelpObj)
                if (Chapter* ch = GetMgr()) ch->HideHelps();
        }
    } else {
        LevelLog::Error("fan '" + GetObjName() + "' has no blade animation yet, tap ignored by onTouch");
    }
    BaseObject::onTouch();
}

void Fan::FixedUpdate() {
    if (IsRunning()) OnFaning();
}

void Fan::OnFaning() {
    Chapter* ch = GetMgr();
    if (!ch) return;
    const engine::Transform& me = *transform();
    const engine::Vec3 scale = me.localScale();
    // A fan squashed flat in x or y has no stream to measure in.
    if (scale.x == 0.0f || scale.y == 0.0f || _fFanLength <= 0.0f) return;
    const engine::Vec3 origin = me.localPosition();
    const engine::Quat toFan = glm::inverse(me.localRotation());
    const float spread = std::tan(glm::radians(_fFanAngle * 0.5f));
    // Pushing changes no list and calls nothing back, so the pieces are walked in place.
    const auto& pieces = ch->GetAllObj();
    if (_streamPieces.size() != pieces.size()) _streamPieces.resize(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        StreamPiece& known = _streamPieces[i];
        // Components are made with make_shared, so while `known` holds its (weak) reference no
        // other piece can take that address: the same address is the same piece.
        if (!(pieces[i] == known.piece) || !known.transform) {
            BaseObject* obj = pieces[i].Get();
            if (!obj || obj == this) continue;
            auto held =
                std::static_pointer_cast<const engine::Transform>(obj->transform()->shared_from_this());
            known = {pieces[i], std::move(held), {}};
        }
        // The transform is held, so its position can be read before asking whether the piece
        // is still there: one that is gone is only skipped later than before.
        const engine::Vec3 d = known.transform->localPosition() - origin;
        const float dist = glm::length(d);
        if (dist > _fFanLength) continue;
        engine::Vec3 v = toFan * d;
        v.x /= scale.x;
        v.y /= scale.y;
        if (v.x <= 0.0f) continue;
        if (std::abs(v.y) > _fFanWidth + v.x * spread) continue;
        BaseObject* obj = known.piece.Get();
        if (!obj || obj == this) continue;
        // The body lookup is the dear test, so it comes after the cheap geometric ones.
        if (!known.body) known.body = obj->GetRigidbody();
        engine::Rigidbody2D* rb = known.body.Get();
        if (!rb) continue;
        const float power =
            (_fMinFanPower + (_fMaxFanPower - _fMinFanPower) * (_fFanLength - dist) / _fFanLength) *
            kPowerScale;
        const engine::Vec3 push = d / dist * power;
        rb->AddForce({push.x, push.y});
    }
}

void Fan::onLoadData() {
    BaseObject::onLoadData();
    LoadImage("fan1");
    _fFanLength = GetFloat("flen", 4.0f);
    _fFanWidth = GetFloat("fwidth", 1.4f);
    _fFanAngle = GetFloat("angle", 8.0f);
    _fMaxFanPower = GetFloat("maxPower", 2.5f);
    _fMinFanPower = GetFloat("minPower", 0.8f);
}

bool Fan::onMakeData() {
    AddVal("flen", _fFanLength);
    AddVal("fwidth", _fFanWidth);
    AddVal("angle", _fFanAngle);
    AddVal("maxPower", _fMaxFanPower);
    AddVal("minPower", _fMinFanPower);
    return BaseObject::onMakeData();
}

libCommon::MySeqanima* Fan::SeqAnima() const {
    return _seqAnima.Get();
}
