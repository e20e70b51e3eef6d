/*
 * Scales and shifts an inner card by its distance from a reference point, which Start reads once
 * from the grand-parent. Each update measures the distance and then feeds it to two linear
 * formulas. initMove has to find the inner card first; until then measuring answers false and
 * nothing changes.
 */
#include "src/ui/AtmCard.h"

#include <glm/geometric.hpp>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"

namespace {
// World units per unit of world space below this object's canvas: an overlay canvas's world
// space is screen pixels.
float UnitsPerWorld(const engine::GameObject* go) {
    const engine::Canvas* canvas = engine::Canvas::RootOf(go);
    if (!canvas || canvas->renderMode() != engine::Canvas::RenderMode::ScreenSpaceOverlay) return 1.0f;
    // At scale factor 2 one unit covers 200 pixels, so positions are multiplied by 1/200.
    const float pixelsPerUnit = 100.0f * canvas->scaleFactor();
    return pixelsPerUnit > 0 ? 1.0f / pixelsPerUnit : 1.0f;
}
} // namespace

void AtmCard::Reflect(engine::FieldVisitor& v) {
    engine::Behaviour::Reflect(v);
    v("_fWidth", _fWidth);
    v("_fPosMove", _fPosMove);
}

void AtmCard::Start() {
    const engine::GameObject* parent = gameObject()->parent();
    const engine::GameObject* grand = parent ? parent->parent() : nullptr;
    if (grand) _parentPos = grand->transform().position() * UnitsPerWorld(gameObject());
}

bool AtmCard::Measure(float& d) {
    if (!_tsCard) return false;
    _posDist = transform()->position() * UnitsPerWorld(gameObject()) - _parentPos;
    d = glm::length(_posDist);
    return true;
}

void AtmCard::Apply(float d) {
    // Falls from 1 at the centre to 0.59 at d = _fWidth, the fixed scale initMove gives cards
    // beyond reach, so the two looks meet there.
    const float s = 1 - 0.41f * d / _fWidth;
    _tsCard->setLocalScale({s, s, 1});
    // With the default fields, x = 2.05 is half the reach and gives a shift of -35.
    _tsCard->setLocalPosition({-_posDist.x * _fPosMove / _fWidth, 0, 0});
}

void AtmCard::initMove() {
    engine::GameObject* card = gameObject()->Find("card");
    _tsCard = card ? engine::RefTo(&card->transform()) : engine::Ref<engine::Transform>();
    float d = 0;
    if (!Measure(d)) return;
    if (d <= _fWidth) {
        Apply(d);
        return;
    }
    _tsCard->setLocalScale({0.59f, 0.59f, 1});
    _tsCard->setLocalPosition({_posDist.x > 0 ? -_fPosMove : _fPosMove, 0, 0});
}

void AtmCard::ProcMove() {
    float d = 0;
    if (Measure(d) && d <= _fWidth) Apply(d);
}
