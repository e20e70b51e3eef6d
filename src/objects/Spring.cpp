/*
 * Loads a spring's parts and pictures, compresses its coil and simulates the launch. The head and
 * body pictures may arrive in either order; the latch picture follows, and only then does
 * InitSpring set the spring up. Shapes 1 and 2 are compressed there and fire through onTouch or
 * doDestruction, the others are compressed frame by frame in PressStep. Each way ends in
 * ReleaseForce, which installs two steps: FixedUpdate computes the stretch and sums the push,
 * Update draws it. FinishRelease then pushes the listed pieces and eases the coil back.
 */
#include "src/objects/Spring.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Animation.h"
#include "engine/anim/AnimationClip.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "src/level/Chapter.h"
#include "src/level/LevelLog.h"
#include "src/libCommon/DelayEvent.h"
#include "src/libCommon/MyTween.h"
#include "src/objects/GlassHead.h"
#include "src/objects/MyDestructon.h"
#include "src/objects/SpringHead.h"

namespace {
// In milliseconds, while the times below are in seconds: 220 ms lets the 0.2 s shrink of the latch
// end before the coil fires.
constexpr int64_t kLatchReleaseMs = 220;
constexpr float kLatchCloseTime = 0.2f; // seconds
constexpr float kLatchShrinkTo = 0.01f;
constexpr float kGlassPush = 200.0f;
constexpr float kGlassFadeTime = 2.5f; // seconds

void SetSprite(const engine::Ref<engine::Transform>& ts, const std::shared_ptr<engine::Texture>& tex) {
    if (!ts) return;
    auto sr = ts->gameObject()->GetComponent<engine::SpriteRenderer>();
    if (!sr) sr = ts->gameObject()->AddComponent<engine::SpriteRenderer>();
    sr->setSprite(engine::Sprite::FromTexture(tex));
}
} // namespace

// ---- loading ----------------------------------------------------------------------------------

void Spring::onLoadData() {
    BaseObject::onLoadData();
    if (_cfg) Shape = static_cast<enObjShape>(_cfg->nShape);
    _oldShape = Shape;
    _collider = GetCollider().As<engine::BoxCollider2D>();
    if (!_collider) _collider = gameObject()->GetComponent<engine::BoxCollider2D>();
    if (_collider)
        _colliderInitSize = _collider->size();
    else
        LevelLog::Error("spring '" + GetObjName() + "' has no box collider by onLoadData");

    engine::GameObject* go = gameObject();
    engine::GameObject* head = go->Find("head");
    _tsHead = engine::RefTo(head ? &head->transform() : nullptr);
    if (head) {
        auto sh = head->GetComponent<SpringHead>();
        if (!sh) sh = head->AddComponent<SpringHead>();
        sh->mgr = engine::RefTo(this);
        engine::GameObject* type = head->Find("type");
        _tsType = engine::RefTo(type ? &type->transform() : nullptr);
    } else {
        LevelLog::Error("spring '" + GetObjName() + "' has no child head by onLoadData");
    }
    engine::GameObject* body = go->Find("body");
    _tsBody = engine::RefTo(body ? &body->transform() : nullptr);
    if (!body) LevelLog::Error("spring '" + GetObjName() + "' has no child body by onLoadData");
    if (_tsHead && !_tsType)
        LevelLog::Error("spring '" + GetObjName() + "' has no latch head/type by onLoadData");

    _goRecipient.clear();
    _fMaxForce = GetFloat("sp_maxF", _fMaxForce);
    _fMinForce = GetFloat("sp_mixF", _fMinForce);

    // Number and flags are set before the requests go out, so that an answer given at once would
    // still count.
    const int gen = ++_nLoadGen;
    _bHeadArrived = _bBodyArrived = false;
    engine::Ref<Spring> self = engine::RefTo(this);
    LoadImage("springhead", [self, gen](std::shared_ptr<engine::Texture> tex) {
        if (!self || gen != self->_nLoadGen) return;
        if (!tex) {
            LevelLog::Error("springhead is null!");
            return;
        }
        SetSprite(self->_tsHead, tex);
        if (self->_tsHead) self->_vecHeadInitPos = self->_tsHead->localPosition();
        self->_bHeadArrived = true;
        self->OnPicturesArrived();
    });
    LoadImage("spring", [self, gen](std::shared_ptr<engine::Texture> tex) {
        if (!self || gen != self->_nLoadGen) return;
        if (!tex) {
            LevelLog::Error("spring is null!");
            return;
        }
        SetSprite(self->_tsBody, tex);
        // 100 texture pixels make one world unit: a picture 80 pixels high gives 0.8. Compress and
        // ShowLength need this height to convert between body scale and distance.
        self->_vecBodySize = {tex->width() / 100.0f, tex->height() / 100.0f};
        if (self->_tsBody) self->_vecBodyInitPos = self->_tsBody->localPosition();
        self->_bBodyArrived = true;
        self->OnPicturesArrived();
    });
}

void Spring::OnPicturesArrived() {
    if (_bHeadArrived && _bBodyArrived) LoadShape();
}

void Spring::LoadShape() {
    const char* szName = Shape == EOS_1 ? "wood0" : Shape == EOS_2 ? "glass0" : "stone0";
    const int gen = _nLoadGen;
    engine::Ref<Spring> self = engine::RefTo(this);
    LoadImage(szName, [self, gen](std::shared_ptr<engine::Texture> tex) {
        if (!self || gen != self->_nLoadGen) return;
        if (!tex) {
            LevelLog::Error("szName is null! LoadShape");
            return;
        }
        SetSprite(self->_tsType, tex);
        if (!self->isediting()) self->InitSpring();
    });
}

void Spring::InitSpring() {
    if (!_tsBody || !_tsHead || !_collider) {
        LevelLog::Error("spring '" + GetObjName() +
                        "' lacks its body, head or collider, left inert by InitSpring");
        return;
    }
    // Compress works relative to the present state, so the coil must be at rest first; otherwise a
    // second setup after a shape change would compress it twice.
    RestState();
    if (Shape != EOS_1 && Shape != EOS_2) {
        engine::Ref<Spring> self = engine::RefTo(this);
        _onUpdateForce = [self] {
            if (self) self->PressStep();
        };
        _bArmed = true;
        return;
    }
    _onUpdateForce = nullptr;
    Compress(_vecBodySize.y * (1 - _fCompressLen));
    if (Shape == EOS_2 && _tsType) {
        engine::GameObject* latch = _tsType->gameObject();
        auto rb = latch->GetComponent<engine::Rigidbody2D>();
        if (!rb) rb = latch->AddComponent<engine::Rigidbody2D>();
        rb->setBodyType(engine::RigidbodyType2D::Kinematic);
        if (!latch->GetComponent<engine::BoxCollider2D>()) latch->AddComponent<engine::BoxCollider2D>();
        if (!latch->GetComponent<MyDestructon>()) latch->AddComponent<MyDestructon>();
        auto gh = latch->GetComponent<GlassHead>();
        if (!gh) gh = latch->AddComponent<GlassHead>();
        gh->mgr = engine::RefTo(this);
    }
    _bArmed = true;
}

void Spring::onAttrChange() {
    if (Shape == _oldShape) return;
    _oldShape = Shape;
    if (_cfg) _cfg->nShape = Shape;
    // Pictures first, then the latch of the new shape; answers of the old load are dropped.
    ++_nLoadGen;
    if (_bHeadArrived && _bBodyArrived) LoadShape();
}

bool Spring::onMakeData() {
    AddVal("sp_maxF", _fMaxForce);
    AddVal("sp_mixF", _fMinForce);
    return BaseObject::onMakeData();
}

// ---- frame and physics steps ------------------------------------------------------------------

void Spring::Start() {
    _camera = engine::RefTo(engine::Camera::main());
}

void Spring::Update() {
    // Copies: a step may replace or clear itself.
    if (auto press = _onUpdateForce) press();
    if (auto show = _UpdateRelaseFunc) show();
}

void Spring::FixedUpdate() {
    if (auto step = _UpdateValue) step();
}

// ---- pieces on the head -----------------------------------------------------------------------

void Spring::AddRecipient(engine::GameObject* obj) {
    if (!obj) return;
    auto piece = obj->GetComponent<BaseObject>();
    if (!piece || !piece->hasRigidbody()) return;
    _goRecipient.push_back(piece);
}

void Spring::DelRecipient(engine::GameObject* obj) {
    if (!obj) return;
    auto piece = obj->GetComponent<BaseObject>();
    if (!piece || !piece->hasRigidbody()) return;
    // One exit removes one listing, so a piece that entered twice stays listed until it has left
    // twice; until then FinishRelease calls SetForce once per listing.
    auto it = std::find(_goRecipient.begin(), _goRecipient.end(), piece);
    if (it != _goRecipient.end()) _goRecipient.erase(it);
}

// ---- touch ------------------------------------------------------------------------------------

void Spring::HintFade() {
    if (_cfg && _cfg->bHelpObj)
        if (Chapter* ch = GetMgr()) ch->HideHelps();
}

// Runs each frame for the held shapes: a press on the spring sets _isClick, the following frames
// compress, and letting go fires, wherever the pointer is by then. Frames in which the button goes
// down or up do not compress.
void Spring::PressStep() {
    bool handled = false;
    if (engine::Input::GetMouseButtonDown(0) && !_isClick && !_bReleasing) {
        handled = true;
        if (!_camera) _camera = engine::RefTo(engine::Camera::main());
        if (_camera) {
            engine::Vec3 world = _camera->ScreenToWorldPoint(engine::Input::mousePosition());
            // The ray starts at the pointer and runs straight up, so a press below the spring
            // counts too when the spring's collider is the one hit.
            auto hit = engine::Physics2D::Raycast({world.x, world.y}, {0, 1}, kRayLength);
            if (hit && hit.collider->gameObject() == gameObject()) {
                _isClick = true;
                HintFade();
            }
        }
    }
    if (engine::Input::GetMouseButtonUp(0)) {
        handled = true;
        if (_isClick) {
            _isClick = false;
            ReleaseForce();
        }
    }
    if (handled || !_isClick) return;
    const float s = bodyScale();
    const float L = _fCompressLen;
    // Compression slows as the coil shortens. With L = 0.4 the last factor is 0.65 / 0.6, about
    // 1.08, at scale 1 and 0.05 / 0.6, about 0.08, at scale 0.4; the 0.05 keeps it above zero near
    // L.
    const float c = _fCompressSpeed * engine::Time::deltaTime() * (s - (L - 0.05f)) / (1 - L);
    // A step that would pass L is skipped whole, not shortened, so the scale may come to rest
    // slightly above L.
    if (s - c / _vecBodySize.y < L) return;
    Compress(c);
}

void Spring::onTouch() {
    if (Shape == EOS_1 && _tsType && !_bLatchGoing && _bArmed) {
        // Set at once, because the latch is still present during the delay and a second tap would
        // queue another release.
        _bLatchGoing = true;
        engine::GameObject* latch = _tsType->gameObject();
        auto anim = latch->GetComponent<engine::Animation>();
        if (!anim) anim = latch->AddComponent<engine::Animation>();
        anim->setEnabled(true);
        const engine::Vec3 s = gameObject()->transform().localScale();
        auto clip = std::make_shared<engine::AnimationClip>("TouchClose");
        clip->SetCurve("localScale.x",
                       engine::AnimationCurve::EaseInOut(0, s.x, kLatchCloseTime, kLatchShrinkTo));
        clip->SetCurve("localScale.y",
                       engine::AnimationCurve::EaseInOut(0, s.y, kLatchCloseTime, kLatchShrinkTo));
        anim->AddClip(clip, "TouchClose");
        anim->Play("TouchClose");
        HintFade();
        engine::Ref<Spring> self = engine::RefTo(this);
        libCommon::DelayEvent::AddEvent(
            [self] {
                if (!self) return;
                self->ReleaseForce();
                if (self->_tsType) engine::Destroy(self->_tsType->gameObject());
                self->_tsType.Reset();
            },
            kLatchReleaseMs);
    }
    BaseObject::onTouch();
}

// The coil fires in the same call, without waiting for the shattering to end. No impact speed is
// tested here, so the caller has to decide whether the blow was hard enough.
void Spring::doDestruction(const engine::Collision2D& collision) {
    if (Shape != EOS_2 || !_tsType || _bLatchGoing) return;
    auto des = _tsType->gameObject()->GetComponent<MyDestructon>();
    if (!des) {
        LevelLog::Error("glass latch of spring '" + GetObjName() + "' cannot shatter by doDestruction");
        return;
    }
    _bLatchGoing = true;
    engine::Vec2 v = collision.relativeVelocity;
    const float len = glm::length(v);
    // Only the direction of the blow counts: a velocity of (3, 4) has length 5 and becomes (120,
    // 160). A near-zero velocity gives a zero vector instead of a division by zero.
    engine::Vec2 dir = len > 1e-6f ? v / len * kGlassPush : engine::Vec2{0, 0};
    engine::Ref<Spring> self = engine::RefTo(this);
    des->DoDestructon(
        dir, false,
        [self] {
            if (self) self->_tsType.Reset();
        },
        kGlassFadeTime);
    ReleaseForce();
}

// ---- compression and release ------------------------------------------------------------------

float Spring::bodyScale() const {
    return _tsBody ? _tsBody->localScale().y : 1.0f;
}

const std::vector<float>& Spring::lastLengths() const {
    static const std::vector<float> none;
    return _release ? _release->lengths : none;
}

void Spring::SetBodyTint(float s) {
    if (!_tsBody) return;
    if (auto sr = _tsBody->gameObject()->GetComponent<engine::SpriteRenderer>()) sr->color = {1, s, s, 1};
}

void Spring::Compress(float c) {
    if (!_tsBody || !_tsHead || !_collider) return;
    engine::Vec3 scale = _tsBody->localScale();
    scale.y -= c / _vecBodySize.y;
    _tsBody->setLocalScale(scale);
    engine::Vec3 bp = _tsBody->localPosition();
    // Scaling shrinks the coil about its centre, so the body moves down by c / 2 to keep its foot
    // in place, while the head moves the full c. The collider's size and offset follow the same
    // rule.
    _tsBody->setLocalPosition({bp.x, bp.y - c / 2, bp.z});
    engine::Vec3 hp = _tsHead->localPosition();
    _tsHead->setLocalPosition({hp.x, hp.y - c, hp.z});
    engine::Vec2 size = _collider->size();
    _collider->setSize({size.x, size.y - c});
    engine::Vec2 off = _collider->offset();
    _collider->setOffset({off.x, off.y - c / 2});
    SetBodyTint(scale.y);
}

// Works from the stored rest values, not from the present ones as Compress does, so repeated calls
// build up no rounding error. For v = 1.4 and a height of 1, d is -0.4: the body rises by 0.2, the
// head by 0.4, and the collider grows by 0.4 with its offset at 0.2.
void Spring::ShowLength(float v) {
    if (!_tsBody || !_tsHead || !_collider) return;
    const float d = (1 - v) * _vecBodySize.y;
    _tsBody->setLocalScale({1, v, 1});
    _tsBody->setLocalPosition({_vecBodyInitPos.x, _vecBodyInitPos.y - d / 2, _vecBodyInitPos.z});
    _tsHead->setLocalPosition({_vecHeadInitPos.x, _vecHeadInitPos.y - d, _vecHeadInitPos.z});
    _collider->setSize({_colliderInitSize.x, _colliderInitSize.y - d});
    _collider->setOffset({_collider->offset().x, -d / 2});
    SetBodyTint(v);
}

void Spring::RestState() {
    if (!_tsBody || !_tsHead || !_collider) return;
    _tsBody->setLocalScale({1, 1, 1});
    _tsBody->setLocalPosition(_vecBodyInitPos);
    _tsHead->setLocalPosition(_vecHeadInitPos);
    _collider->setSize(_colliderInitSize);
    _collider->setOffset({0, 0});
    SetBodyTint(1);
}

// Called once at the start of a release and once per physics step, without scaling by the step
// time, so a shorter time step means more terms and a bigger push. With the default forces a full
// compression starts with (0.12 + 1) * 100 = 112, and the last term, at fCurSpace 0, is 12.
void Spring::AddPushStep(SRelease& r) {
    r.fAddForce += (_fMinForce + r.fCurSpace / r.fMaxSpace * _fMaxForce) * 100;
}

void Spring::ReleaseForce() {
    if (!_tsBody || !_tsHead || !_collider) {
        LevelLog::Error("spring '" + GetObjName() + "' lacks its body, head or collider by ReleaseForce");
        return;
    }
    auto r = std::make_shared<SRelease>();
    engine::Vec3 up = gameObject()->transform().TransformDirection({0, 1, 0});
    engine::Vec2 dir{up.x, up.y};
    const float len = glm::length(dir);
    r->vecDir = len > 1e-6f ? dir / len : engine::Vec2{0, 1};
    const float s = bodyScale();
    const float L = _fCompressLen;
    // The stretch past rest is in proportion to the compression. At s = 0.7 and L = 0.4 the rate
    // is 0.5, so the coil runs to 0.4 * 0.5 + 1 = 1.2, with fMaxSpace 0.8 and fCurSpace 0.5. At s
    // = 1 the rate is 0 and the first step ends the release.
    r->fCmpRate = (1 - s) / (1 - L);
    r->fSpringLen = (_fSpringLen - 1) * r->fCmpRate + 1;
    r->fValue = r->fPrveValue = s;
    r->fMaxSpace = r->fSpringLen - L;
    r->fCurSpace = r->fSpringLen - s;
    r->fV0 = 0;
    r->fKvalue = _fSpringCoefficient * 25;
    r->fAddForce = 0;
    AddPushStep(*r);
    _release = r;
    _bReleasing = true;
    // The steps hold the release weakly, since _release owns it; a step left from a replaced
    // release finds nothing and does nothing.
    std::weak_ptr<SRelease> weak = r;
    engine::Ref<Spring> self = engine::RefTo(this);
    _UpdateRelaseFunc = [self, weak] {
        auto rel = weak.lock();
        if (!self || !rel || rel->fValue == rel->fPrveValue) return;
        self->ShowLength(rel->fValue);
        rel->fPrveValue = rel->fValue;
    };
    _UpdateValue = [self, weak] {
        if (auto rel = weak.lock(); rel && self) self->ReleaseStep(*rel);
    };
}

void Spring::ReleaseStep(SRelease& r) {
    const float dt = engine::Time::fixedDeltaTime();
    const float a = dt * r.fKvalue * r.fCurSpace;
    const float step = dt * r.fV0 + dt * a / 2;
    r.fV0 += a;
    r.fCurSpace -= step;
    ++r.nSteps;
    // Ends when the remaining way is tiny or no longer than the step just made, so the coil stops
    // exactly at fSpringLen and does not swing back.
    if (std::fabs(r.fCurSpace) <= 0.01f || std::fabs(r.fCurSpace) <= std::fabs(step)) {
        r.fCurSpace = 0;
        r.fValue = r.fSpringLen;
        r.lengths.push_back(r.fValue);
        AddPushStep(r);
        FinishRelease(r);
        return;
    }
    r.fValue = r.fSpringLen - r.fCurSpace;
    r.lengths.push_back(r.fValue);
    AddPushStep(r);
}

void Spring::FinishRelease(SRelease& r) {
    _UpdateRelaseFunc = nullptr;
    _UpdateValue = nullptr;
    const engine::Vec3 push{r.vecDir.x * r.fAddForce, r.vecDir.y * r.fAddForce, 0};
    // A push may destroy a piece; walk a copy.
    auto pieces = _goRecipient;
    for (auto& piece : pieces)
        if (piece) piece->SetForce(push);
    engine::Ref<Spring> self = engine::RefTo(this);
    // Recovery time shrinks with the compression: a half compression takes 0.04 s instead of 0.08
    // s. _bReleasing stays set until the end, which keeps new presses out.
    libCommon::MyTween::To(
        [self](float v) {
            if (!self) return false;
            self->ShowLength(v);
            return true;
        },
        r.fSpringLen, 1.0f, _fRecoverTime * r.fCmpRate)
        ->OnComplete([self] {
            if (!self) return;
            self->RestState();
            self->_bReleasing = false;
        });
}
