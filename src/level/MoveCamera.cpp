/*
 * Ties a scroll view to the camera. LoadData stores the board's extra size, resizes the scroll
 * content, attaches a listener and centres the scroll position; from then on the listener passes
 * scroll positions to CameraPosUpdate, which moves the camera. Both rely on _vecRectSize, so
 * LoadData must run first.
 */
#include "src/level/MoveCamera.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/CanvasScaler.h"
#include "src/level/Chapter.h"
#include "src/level/LevelLog.h"

void MoveCamera::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("container", container);
    v("Scroll", Scroll);
    v("canvas", canvas);
}

void MoveCamera::LoadData(Chapter* ch, float fWidthAdd, float fHeightAdd) {
    _chapter = engine::RefTo(ch);
    _vecRectSize = {fWidthAdd, fHeightAdd};
    auto cam = gameObject()->GetComponent<engine::Camera>();
    if (!cam || !container || !Scroll) {
        LevelLog::Error("camera, scroll content or scroll view missing by MoveCamera.LoadData");
        return;
    }
    float h = cam->orthographicSize;
    float a = cam->aspect();
    float R = 1080.0f;
    if (canvas)
        if (auto scaler = canvas->gameObject()->GetComponent<engine::CanvasScaler>())
            R = scaler->referenceResolution().x;

    engine::Vec2 size{R, R / a};
    Scroll->horizontal = fWidthAdd > 0;
    // R / (a * 2 * h) is canvas units per world unit: with R 1080, a 0.5 and h 5 it is 216, so an
    // extra width of 5 gives 1080 + 1080 = 2160.
    if (fWidthAdd > 0) size.x = R + R / (a * 2 * h) * fWidthAdd;
    Scroll->vertical = fHeightAdd > 0;
    if (fHeightAdd > 0) size.y = R / a + (R / a) / (2 * h) * fHeightAdd;
    container->setSize(size);

    // A repeated load with the same scroll view keeps its listener; adding another would run the
    // camera update twice per change.
    if (_listening != Scroll) {
        if (_listening) _listening->onValueChanged.RemoveListener(_listenerId);
        engine::Ref<MoveCamera> self = engine::RefTo(this);
        _listenerId = Scroll->onValueChanged.AddListener([self](engine::Vec2 p) {
            if (self) self->CameraPosUpdate(p);
        });
        _listening = Scroll;
    }
    Scroll->setNormalizedPosition({0.5f, 0.5f});
}

void MoveCamera::CameraPosUpdate(engine::Vec2 vecPos) {
    engine::Transform& t = gameObject()->transform();
    engine::Vec3 p = t.position();
    p.x = vecPos.x * _vecRectSize.x - _vecRectSize.x / 2;
    p.y = vecPos.y * _vecRectSize.y - _vecRectSize.y / 2;
    t.setPosition(p);
    if (Chapter* ch = _chapter.Get()) ch->ForEachBonus([](BaseObject& b) { b.UpdateCdPos(); });
}
