/*
 * Makes a picture pulse for ever and keeps its name across loading and saving. Start plays the
 * looping clip, onLoadData shows the recorded picture, and onMakeData reads the name back from the
 * texture on show rather than from a stored field.
 */
#include "src/objects/Wind.h"

#include "engine/anim/Animation.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationCurve.h"
#include "engine/core/GameObject.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"

std::shared_ptr<engine::AnimationClip> Wind::PulseClip() {
    auto clip = std::make_shared<engine::AnimationClip>(kClipName);
    clip->setWrapMode(engine::WrapMode::Loop);
    // The first and last keys are equal, so the loop restarts without a jump.
    const auto curve = engine::AnimationCurve::Smooth({{0.0f, 1.0f}, {0.5f, 0.8f}, {1.0f, 1.0f}});
    clip->SetCurve("localScale.x", curve);
    clip->SetCurve("localScale.y", curve);
    return clip;
}

void Wind::Start() {
    auto anim = gameObject()->GetComponent<engine::Animation>();
    if (!anim) anim = gameObject()->AddComponent<engine::Animation>();
    anim->AddClip(PulseClip(), kClipName);
    anim->Play(kClipName);
}

void Wind::onLoadData() {
    BaseObject::onLoadData();
    const std::string img = GetString("helpImg", "");
    if (!img.empty()) LoadImage("helpimg/" + img);
}

bool Wind::onMakeData() {
    auto sr = gameObject()->GetComponent<engine::SpriteRenderer>();
    if (sr && sr->sprite() && sr->sprite()->texture()) {
        // Pictures are keyed "image/helpimg/<name>"; the record keeps the name.
        const auto& tex = sr->sprite()->texture();
        std::string name = tex->key().empty() ? tex->name() : tex->key();
        // Keeps the part after the last slash, "image/helpimg/gust" giving "gust", because
        // onLoadData puts "helpimg/" in front again.
        if (size_t slash = name.find_last_of('/'); slash != std::string::npos) name = name.substr(slash + 1);
        if (!name.empty()) AddString("helpImg", name);
    }
    return BaseObject::onMakeData();
}
