/*
 * Passes a piece from one teleport to another in two timed animations. onLoadData looks up the
 * colour and requests the effect, then onLoadEnd links _Target by name, which needs the other
 * teleport to exist already. OnTriggerEnter2D freezes an entering piece and starts PlayTrans; 800
 * ms later TransObj moves it and PlayTransEnd grows it back, and 400 ms after that its body turns
 * dynamic again. The steps are chained by DelayEvent callbacks that hold Refs, since the teleport,
 * its target or the piece may be destroyed in between.
 */
#include "src/objects/Teleport.h"

#include <memory>

#include "engine/anim/Animation.h"
#include "engine/anim/AnimationClip.h"
#include "engine/core/Application.h"
#include "engine/physics/Collider2D.h"
#include "src/level/Chapter.h"
#include "src/level/LevelLog.h"
#include "src/libCommon/DelayEvent.h"
#include "src/progress/GameData.h"
#include "src/resmgr/ResLoader.h"

namespace {
constexpr float kDrawIn = 0.2f; // seconds to the centre
// Must agree with kSwallowMs in the header (0.8 s = 800 ms): the jump is started by that timer,
// not by the end of the clip.
constexpr float kShrunk = 0.8f; // seconds until the piece is smallest
// Paired with kArriveMs (400 ms) in the same way.
constexpr float kArrive = 0.4f; // seconds to grow back
// The swallowing ends at this scale and the arrival starts from it, so the size does not jump
// between the two clips.
constexpr float kTinyScale = 0.01f;

// Reuses the piece's Animation when it has one and switches it on, so a disabled component still
// plays the clip.
engine::Ref<engine::Animation> TakeAnimation(engine::GameObject& obj) {
    auto anim = obj.GetComponent<engine::Animation>();
    if (!anim) anim = obj.AddComponent<engine::Animation>();
    anim->setEnabled(true);
    return anim;
}

// Back to its own size and under physics, for a piece whose transfer cannot finish.
void Restore(engine::GameObject& obj, engine::Vec2 srcScale) {
    // Only x and y were animated, so z keeps whatever it has now.
    const engine::Vec3 s = obj.transform().localScale();
    obj.transform().setLocalScale({srcScale.x, srcScale.y, s.z});
    if (auto piece = obj.GetComponent<BaseObject>()) piece->StaticRigidbody(engine::RigidbodyType2D::Dynamic);
}
} // namespace

void Teleport::SetColor(engine::ParticleSystem* system, const engine::Color& color) {
    if (system) system->startColor = color;
}

void Teleport::onLoadData() {
    BaseObject::onLoadData();
    // Back to the defaults first, so a failed lookup below or a second load leaves no old link or
    // colour.
    _Target.Reset();
    _bSelfTarget = false;
    _myColor = engine::Color::White();
    GameData* gd = GameData::Instance();
    const auto& table = gd ? gd->tcolorSet() : nullptr;
    if (!table) {
        LevelLog::Error("teleport '" + GetObjName() +
                        "': no teleport colour table, white used by onLoadData");
    } else if (_myId < 1 || _myId > table->Count()) {
        LevelLog::Error("teleport '" + GetObjName() + "' number " + std::to_string(_myId) +
                        " has no row in the " + std::to_string(table->Count()) +
                        "-row colour table, white used by onLoadData");
    } else {
        // Numbers count from 1 and rows from 0: teleport 3 takes row 2. The range check above
        // keeps the index valid.
        const resmgr::TcolorsCfg& row = (*table)[_myId - 1];
        // The table's components are taken as they are (0–255 rows are drawn clamped).
        _myColor = {static_cast<float>(row.colorR), static_cast<float>(row.colorG),
                    static_cast<float>(row.colorB), 1};
    }
    if (_resLoader) {
        engine::Ref<Teleport> self = engine::RefTo(this);
        _resLoader->LoadPfx(
            "pfx/transPfx",
            [self](engine::Ref<engine::GameObject> pfx) {
                // The teleport went away while the effect was loading; nobody else owns the new
                // object here, so it is destroyed.
                if (!self) {
                    if (pfx) engine::Destroy(pfx.Get());
                    return;
                }
                self->InitPfx(pfx.Get());
            },
            &gameObject()->transform());
    }
    if (auto coll = GetCollider())
        coll->setIsTrigger(true);
    else
        LevelLog::Error("teleport '" + GetObjName() + "' has no collider and swallows nothing by onLoadData");
}

void Teleport::InitPfx(engine::GameObject* pfx) {
    if (!pfx) {
        LevelLog::Error("pfx/transPfx did not load for teleport '" + GetObjName() + "' by onLoadData");
        return;
    }
    engine::GameObject* waike = pfx->Find("waike");
    engine::GameObject* to = pfx->Find("to");
    if (!waike || !to) LevelLog::Error("pfx/transPfx lacks its part waike or to by onLoadData");
    // A missing part is logged but does not stop the other one from being coloured.
    if (waike) SetColor(waike->GetComponent<engine::ParticleSystem>().Get(), _myColor);
    _to = to ? to->GetComponent<engine::ParticleSystem>() : engine::Ref<engine::ParticleSystem>();
    // The effect may arrive after the linking: the inner part shows where this one leads.
    SetColor(_to.Get(), _Target ? _Target->color() : _myColor);
}

// Resolves the saved name among the children of tsParent. An empty name leaves a teleport that
// only receives, and a name that is not found removes this object. The target's onLoadData must
// have run before, or its colour is still the default white.
void Teleport::onLoadEnd(engine::Transform* tsParent) {
    const std::string name = GetString("target", "");
    if (name.empty()) return;
    engine::Transform* found = tsParent ? tsParent->Find(name) : nullptr;
    if (!found) {
        LevelLog::Error("teleport '" + GetObjName() + "': target '" + name +
                        "' not found, removed by onLoadEnd");
        engine::Destroy(gameObject());
        return;
    }
    auto tp = found->gameObject()->GetComponent<Teleport>();
    if (!tp) return;
    if (tp.Get() == this) {
        // Only the flag is kept and _Target stays null, so such a teleport swallows nothing and
        // onMakeData refuses to save it.
        _bSelfTarget = true;
        return;
    }
    _Target = tp;
    // Does nothing while the effect is still loading; InitPfx then picks the target's colour
    // itself.
    SetColor(_to.Get(), tp->color());
}

bool Teleport::onMakeData() {
    if (_Target.Get() == this || _bSelfTarget) return false;
    AddString("target", _Target ? _Target->gameObject()->name() : "");
    return BaseObject::onMakeData();
}

void Teleport::HintFade() {
    if (_cfg && _cfg->bHelpObj)
        if (Chapter* ch = GetMgr()) ch->HideHelps();
}

void Teleport::OnTriggerEnter2D(engine::Collider2D& other) {
    engine::GameObject* obj = other.gameObject();
    // Without a target nothing is swallowed. The _goTransMe test keeps a piece that has just been
    // delivered here from being sent on at once.
    if (!obj || obj == _goTransMe.Get() || !_Target) return;
    auto piece = obj->GetComponent<BaseObject>();
    if (!piece || !piece->hasRigidbody(true)) return;
    // The body goes static before the clip starts, so that physics does not move the piece against
    // the animated position.
    piece->StaticRigidbody(engine::RigidbodyType2D::Static);
    // Marked on the target now, well before the jump, so the target already knows the piece when
    // it appears inside its trigger.
    _Target->_goTransMe = engine::RefTo(obj);
    engine::Ref<Teleport> self = engine::RefTo(this);
    PlayTrans(obj, [self](engine::Ref<engine::GameObject> o, engine::Vec2 srcScale) {
        if (self) {
            self->TransObj(o, srcScale);
        } else if (o) {
            // This teleport is gone, so nothing can carry the piece on; it gets its size and
            // dynamic body back where it is.
            Restore(*o, srcScale);
        }
    });
    HintFade();
}

void Teleport::PlayTrans(engine::GameObject* ball, OnSwallowed onFinsh) {
    if (!ball) return;
    auto anim = TakeAnimation(*ball);
    const engine::Transform& bt = ball->transform();
    const engine::Vec3 bp = bt.localPosition();
    const engine::Vec3 sc = bt.localScale();
    // Both positions are local, so the piece meets the centre only if it and the teleport share a
    // parent. TransObj relies on the same for the target.
    const engine::Vec3 tp = gameObject()->transform().localPosition();
    auto clip = std::make_shared<engine::AnimationClip>("Move");
    using engine::AnimationCurve;
    clip->SetCurve("localPosition.x", AnimationCurve::Smooth({{0, bp.x}, {kDrawIn, tp.x}}));
    clip->SetCurve("localPosition.y", AnimationCurve::Smooth({{0, bp.y}, {kDrawIn, tp.y}}));
    // The shrinking keys start where the draw-in ends: a piece of scale 1.5 has 1.5 at 0.2 s and
    // 0.01 at 0.8 s.
    clip->SetCurve("localScale.x", AnimationCurve::Smooth({{kDrawIn, sc.x}, {kShrunk, kTinyScale}}));
    clip->SetCurve("localScale.y", AnimationCurve::Smooth({{kDrawIn, sc.y}, {kShrunk, kTinyScale}}));
    clip->SetCurve("localEulerAngles.z", AnimationCurve::Smooth({{0, 0}, {kDrawIn, -45}, {kShrunk, -180}}));
    anim->AddClip(clip, "Move");
    anim->Play("Move");
    engine::Ref<engine::GameObject> ref = engine::RefTo(ball);
    // Taken before the clip runs, because by the time of the callback the piece is down to 0.01
    // and its real size could not be read back.
    const engine::Vec2 src{sc.x, sc.y};
    libCommon::DelayEvent::AddEvent(
        [ref, src, onFinsh] {
            if (onFinsh) onFinsh(ref, src);
        },
        kSwallowMs);
}

void Teleport::TransObj(const engine::Ref<engine::GameObject>& obj, engine::Vec2 srcScale) {
    if (!obj) return;
    // The target was there on entry but may have been destroyed during the 800 ms.
    if (!_Target) {
        LevelLog::Error("teleport '" + GetObjName() + "' lost its target during a transfer by TransObj");
        Restore(*obj, srcScale);
        return;
    }
    obj->transform().setLocalPosition(_Target->gameObject()->transform().localPosition());
    PlayTransEnd(obj.Get(), srcScale, [](engine::Ref<engine::GameObject> o) {
        if (!o) return;
        if (auto piece = o->GetComponent<BaseObject>())
            piece->StaticRigidbody(engine::RigidbodyType2D::Dynamic);
    });
}

void Teleport::PlayTransEnd(engine::GameObject* obj, engine::Vec2 srcScale, OnArrived onFinsh) {
    if (!obj) return;
    auto anim = TakeAnimation(*obj);
    const float z = gameObject()->transform().localEulerAngles().z;
    auto clip = std::make_shared<engine::AnimationClip>("Move1");
    using engine::AnimationCurve;
    clip->SetCurve("localScale.x", AnimationCurve::EaseInOut(0, kTinyScale, kArrive, srcScale.x));
    clip->SetCurve("localScale.y", AnimationCurve::EaseInOut(0, kTinyScale, kArrive, srcScale.y));
    clip->SetCurve("localEulerAngles.z", AnimationCurve::EaseInOut(0, z, kArrive, -180));
    anim->AddClip(clip, "Move1");
    anim->Play("Move1");
    engine::Ref<engine::GameObject> ref = engine::RefTo(obj);
    libCommon::DelayEvent::AddEvent(
        [anim, ref, onFinsh] {
            // The arrival is the last clip of a transfer; the next one gets a fresh component from
            // TakeAnimation.
            if (anim) engine::Destroy(anim.Get());
            if (onFinsh) onFinsh(ref);
        },
        kArriveMs);
}
