/*
 * Replaces an object by fragments of its sprite, fades them out and leaves a pusher to throw them.
 * DoDestructon stores the caller's choices first, because the later steps read them from the
 * fields. The fade starts only after the fragments exist, since its tween copies their list, and
 * the pusher comes last, when the piece is already marked for destruction.
 */
#include "src/objects/MyDestructon.h"

#include "engine/core/Application.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/MeshRenderer.h"
#include "sdk/shatter_scene/ExplodableAddon.h"
#include "sdk/shatter_scene/SpriteExploder.h"
#include "src/level/LevelLog.h"
#include "src/libCommon/MyTween.h"
#include "src/objects/ExplosionForce.h"

// _bHaveForce, _fHideTime and _onFinish are left out: each DoDestructon call sets them.
void MyDestructon::Reflect(engine::FieldVisitor& v) {
    engine::Behaviour::Reflect(v);
    v("extraPoints", extraPoints);
    v("subshatterSteps", subshatterSteps);
    v("shatterType", shatterType);
    v("_force", _force);
    v("_radius", _radius);
}

void MyDestructon::DoDestructon(engine::Vec2 vecDir, bool haveForce, std::function<void()> onFinish,
                                float fHideTime) {
    _fHideTime = fHideTime;
    _onFinish = std::move(onFinish);
    _bHaveForce = haveForce;
    engine::GameObject* piece = gameObject();
    if (!piece) return;

    generateFragments();
    // Without fragments the piece stays and keeps its colliders, though the pusher is still made.
    if (!_fragments.empty()) {
        // The fragments lie inside the piece until it goes at the end of the frame; a second
        // physics step in this frame must not push them out of it.
        for (auto& c : piece->GetComponentsInChildren<engine::Collider2D>(true))
            c->setEnabled(false);
        engine::Destroy(piece);
    }

    auto pusher = engine::GameObject::Create("ExplosionForce", piece->transform().parent());
    pusher->AddComponent<ExplosionForce>()->doExplosion(this, piece->transform().position(), vecDir);
}

void MyDestructon::generateFragments() {
    engine::GameObject& piece = *gameObject();
    switch (shatterType) {
    case ShatterType::Triangle:
        _fragments = shatter::SpriteExploder::GenerateTriangularPieces(piece, extraPoints, subshatterSteps);
        break;
    case ShatterType::Voronoi:
        _fragments = shatter::SpriteExploder::GenerateVoronoiPieces(piece, extraPoints, subshatterSteps);
        break;
    default:
        LevelLog::Error("invalid choice: shatterType " + std::to_string(static_cast<int>(shatterType)) +
                        " on '" + piece.name() + "' by DoDestructon");
        // Drops fragments of an earlier call, so DoDestructon sees an empty list and keeps the
        // piece.
        _fragments.clear();
        break;
    }
    for (auto& f : _fragments)
        if (f) f->setTag(kFragmentTag);
    StartFade();
    shatter::ExplodableAddon::NotifyAddons(piece, _fragments);
}

void MyDestructon::StartFade() {
    // Written as a negation so that NaN counts as no fade too. Without a fade there is no tween,
    // and onFinish is not called.
    if (!(_fHideTime > 0.0f)) return;
    // The tween outlives the piece and this component: it works on copies.
    auto fragments = _fragments;
    auto onFinish = _onFinish;
    auto tween = libCommon::MyTween::To(
        [fragments](float v) {
            for (auto& f : fragments) {
                // A fragment may be destroyed by others during the fade.
                if (!f) continue;
                if (auto mr = f->GetComponent<engine::MeshRenderer>()) mr->material()->color = {1, 1, 1, v};
            }
        },
        1.0f, 0.0f, _fHideTime);
    tween->OnComplete([fragments, onFinish] {
        for (auto& f : fragments)
            if (f) engine::Destroy(f.Get());
        if (onFinish) onFinish();
    });
}
