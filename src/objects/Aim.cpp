/*
 * Implements the target a ball has to reach: it loads its settings, shows one of two sides with a
 * number, and judges whatever enters its trigger. Shape and number are each paired with an old
 * value, so that onAttrChange redraws only what differs. A matching ball is handed to the chapter,
 * a mismatched one fails.
 */
#include "src/objects/Aim.h"

#include "engine/core/GameObject.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "src/level/Chapter.h"
#include "src/level/LevelLog.h"
#include "src/objects/Ball.h"
#include "src/objects/Bonus.h"
#include "src/objects/ContactPiece.h"
#include "src/objects/PieceNum.h"

namespace {
// Gives an empty reference when the child is missing, so each user has to test it.
engine::Ref<engine::Transform> Child(engine::Transform& t, const char* name) {
    if (engine::Transform* c = t.Find(name)) return engine::RefTo(c);
    return {};
}
} // namespace

// The children must be looked up before LoadShape and ShowNum, which place and draw on them.
void Aim::onLoadData() {
    Shape = static_cast<enObjShape>(_cfg ? _cfg->nShape : 0);
    tsFront = Child(gameObject()->transform(), "front");
    tsBack = Child(gameObject()->transform(), "back");
    _tsNum = Child(gameObject()->transform(), "num");
    _num = GetInt("aimNum", 0);
    _isHideObj = GetInt("aimHO", 0) == 1;
    LoadShape();
    ShowNum();
}

void Aim::LoadShape() {
    _oldShape = Shape;
    const bool front = Shape == EOS_General;
    engine::Transform& t = gameObject()->transform();
    const float z = t.localEulerAngles().z;
    // Only the turn about y changes with the side; the z angle set for the level is kept.
    t.setLocalEulerAngles({0, front ? 0.0f : 180.0f, z});
    // The number turns with the aim so that it stays readable, and sits on the viewer's side.
    if (_tsNum) {
        // On the back side the child's 180 degrees add to the parent's 180 to make a full turn,
        // and its local z of 1 ends up at -1 as seen from outside.
        _tsNum->setLocalEulerAngles({0, front ? 0.0f : 180.0f, 0});
        _tsNum->setLocalPosition({0, 0, front ? -1.0f : 1.0f});
    }
    // Front layer before the ball, back layer behind it, seen from the viewer either way.
    auto depth = [](const engine::Ref<engine::Transform>& c, float z) {
        if (!c) return;
        engine::Vec3 p = c->localPosition();
        c->setLocalPosition({p.x, p.y, z});
    };
    // The offsets swap with the side because the parent's half turn reverses z: a local 0.1 on the
    // turned aim lies where -0.1 lies on the unturned one.
    depth(tsFront, front ? -0.1f : 0.1f);
    depth(tsBack, front ? 0.1f : -0.1f);
    SetChildPicture(tsFront, "Aim0");
    SetChildPicture(tsBack, "Aim1");
}

void Aim::SetChildPicture(const engine::Ref<engine::Transform>& child, const std::string& szName) {
    if (!child) {
        LevelLog::Error("aim '" + GetObjName() + "' has no child for " + szName + " by LoadShape");
        return;
    }
    // The picture may arrive after the child has gone, so the callback holds a checked reference
    // and a copy of the name rather than the aim itself.
    engine::Ref<engine::Transform> ref = child;
    const std::string who = GetObjName();
    LoadImage(szName, [ref, szName, who](std::shared_ptr<engine::Texture> tex) {
        if (!ref) return;
        if (!tex) {
            LevelLog::Error("picture " + szName + " not found for '" + who + "' by LoadShape");
            return;
        }
        engine::GameObject* go = ref->gameObject();
        auto sr = go->GetComponent<engine::SpriteRenderer>();
        if (!sr) sr = go->AddComponent<engine::SpriteRenderer>();
        sr->setSprite(engine::Sprite::FromTexture(tex));
    });
}

void Aim::ShowNum() {
    _oldNum = _num;
    PieceNum::Show(*this, _tsNum.Get(), _num);
}

void Aim::OnTriggerEnter2D(engine::Collider2D& other) {
    BaseObject* obj = ContactPiece::Of(other);
    if (!obj) return;
    if (auto* ball = dynamic_cast<Ball*>(obj)) {
        // Zero on either side matches everything: ball 3 fails at aim 5, but ball 0 or aim 0 goes
        // on to the chapter.
        if (ball->GetNum() != _num && ball->GetNum() != 0 && _num != 0) {
            ball->onFail(0);
            return;
        }
        if (Chapter* ch = GetMgr())
            ch->onSucess(*this, *ball);
        else
            LevelLog::Error("aim '" + GetObjName() +
                            "' has no chapter to count the arrival by OnTriggerEnter2D");
        return;
    }
    // Balls have already returned above, so a hiding aim switches off the other pieces that touch
    // it, except a Bonus.
    if (_isHideObj && !dynamic_cast<Bonus*>(obj)) obj->gameObject()->SetActive(false);
}

void Aim::onAttrChange() {
    if (Shape != _oldShape) {
        // The shape is written back to the configuration because onLoadData takes it from there.
        if (_cfg) _cfg->nShape = Shape;
        LoadShape();
    }
    if (_num != _oldNum) ShowNum();
}

// Writes the number and the hide flag under the same keys and with the same default 0 that
// onLoadData uses, so the two must change together.
bool Aim::onMakeData() {
    SetVal("aimNum", _num, 0);
    SetVal("aimHO", _isHideObj ? 1 : 0, 0);
    return BaseObject::onMakeData();
}
