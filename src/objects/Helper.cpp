/*
 * Shows a pulsing hint picture and remembers, per chapter, that it has been hidden. onLoadData
 * reads that preference and hides the hint at once if it is set, while doHide writes it and either
 * fades the picture or switches the object off directly. onMakeData stores the picture's name so
 * that loading can find it again.
 */
#include "src/objects/Helper.h"

#include "engine/anim/Animation.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationCurve.h"
#include "engine/core/GameObject.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "src/level/Chapter.h"
#include "src/libCommon/MyTween.h"

void Helper::Start() {
    // The same pulse as a wind piece: full size to 0.8 and back once a second.
    auto clip = std::make_shared<engine::AnimationClip>("scale");
    clip->setWrapMode(engine::WrapMode::Loop);
    // The curve ends at the value it starts from, so the loop has no jump.
    clip->SetCurve("localScale.x", engine::AnimationCurve::Smooth({{0, 1}, {0.5f, 0.8f}, {1, 1}}));
    clip->SetCurve("localScale.y", engine::AnimationCurve::Smooth({{0, 1}, {0.5f, 0.8f}, {1, 1}}));
    auto anim = gameObject()->GetComponent<engine::Animation>();
    if (!anim) anim = gameObject()->AddComponent<engine::Animation>();
    anim->AddClip(clip, "scale");
    anim->Play("scale");
}

void Helper::onLoadData() {
    BaseObject::onLoadData();
    const std::string img = GetString("helpImg", "");
    if (!img.empty()) LoadImage("helpimg/" + img);
    // While editing, the stored preference is ignored and the hint stays visible.
    if (isediting()) return;
    // Must be cleared before doHide below, which returns early when it is set.
    _bIsHide = false;
    Chapter* ch = GetMgr();
    if (ch && ch->Cfg() && engine::Prefs::GetInt(PrefKey(ch->Cfg()->id), 0) == 1) doHide(false);
}

void Helper::doHide(bool isBuf) {
    if (_bIsHide) return;
    _bIsHide = true;
    Chapter* ch = GetMgr();
    if (ch && ch->Cfg()) engine::Prefs::SetInt(PrefKey(ch->Cfg()->id), 1);
    auto sr = gameObject()->GetComponent<engine::SpriteRenderer>();
    // Without a renderer there is nothing to fade, so the object goes inactive straight away.
    if (!isBuf || !sr) {
        gameObject()->SetActive(false);
        return;
    }
    engine::Ref<engine::SpriteRenderer> ref = sr;
    engine::Ref<engine::GameObject> go = engine::RefTo(gameObject());
    libCommon::MyTween::To(
        [ref](float v) {
            if (!ref) return false;
            ref->color.a = v;
            return true;
        },
        1.0f, kFadeTo, kFadeS)
        ->OnComplete([go] {
            // The fade stops at kFadeTo, still faintly visible, so switching the object off is
            // what finally hides it.
            if (go) go->SetActive(false);
        });
}

bool Helper::onMakeData() {
    auto sr = gameObject()->GetComponent<engine::SpriteRenderer>();
    if (sr && sr->sprite() && sr->sprite()->texture()) {
        // The loader keys a picture "image/helpimg/<name>"; the record keeps only the name.
        std::string name = sr->sprite()->texture()->key();
        if (name.empty()) name = sr->sprite()->texture()->name();
        // "image/helpimg/tap" becomes "tap", to which onLoadData adds "helpimg/" again.
        if (size_t slash = name.find_last_of('/'); slash != std::string::npos) name = name.substr(slash + 1);
        if (!name.empty()) AddString("helpImg", name);
    }
    return BaseObject::onMakeData();
}
