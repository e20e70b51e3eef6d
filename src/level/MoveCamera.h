#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

class Chapter;

// On the main camera: lets a board larger than the screen be scrolled with the play scene's
// scroll view. The scroll content is one screen in canvas units plus the board's extra size at
// the screen's own scale, so a drag moves the board with the finger; the camera follows the
// scroll position. `container`, `Scroll` and `canvas` are set by the play scene.
class MoveCamera : public engine::Behaviour {
public:
    BP_TYPE_NAME("MoveCamera")

    engine::Ref<engine::RectTransform> container;
    engine::Ref<engine::ScrollRect> Scroll;
    engine::Ref<engine::Canvas> canvas;

    // Sizes and centres the scroll content for a board with this extra width and height
    // (world units); called by the chapter when it has loaded.
    void LoadData(Chapter* ch, float fWidthAdd, float fHeightAdd);
    // The scroll view moved to vecPos (0–1 per axis): camera x = vecPos.x × extra width − half of
    // it, likewise y; then every coin re-places its countdown display.
    void CameraPosUpdate(engine::Vec2 vecPos);

    engine::Vec2 RectSize() const { return _vecRectSize; }
    void Reflect(engine::FieldVisitor& v) override;

private:
    engine::Vec2 _vecRectSize{0, 0};
    engine::Ref<Chapter> _chapter;
    engine::Ref<engine::ScrollRect> _listening; // the scroll view our listener is on
    int _listenerId = 0;
};
