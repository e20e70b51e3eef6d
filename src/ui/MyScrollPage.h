#pragma once
#include <functional>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/ui/PointerHandler.h"

namespace engine {
class ScrollRect;
}

// Page snapping for a horizontal scroll view: one page per child of its content. After a drag
// the nearest page (pushed on by `sensitivity` times the drag's own movement) is chosen and the
// view glides there: each frame the position moves towards the page by the factor
// startTime × smooting, so the glide ends 1 / smooting seconds after the choice, slowing down.
class MyScrollPage : public engine::Behaviour, public engine::PointerHandler {
public:
    BP_TYPE_NAME("MyScrollPage")

    // Takes the scroll view on this object and the pages of its content, then moves to
    // nInitPage (clamped). onPageChange hears every page choice; it may be empty.
    void Init(std::function<void(int)> onPageChange, int nInitPage);
    // Chooses the page index, clamped to the pages; nothing before Init or without pages.
    void SetIndexMove(int index);

    engine::Ref<engine::ScrollRect> rect;
    std::vector<float> posList;
    std::vector<float> midList;
    bool isInit = false;
    bool isDrag = false;
    float startDragHorizontal = 0;
    bool stopMove = true;
    float smooting = 2;
    float sensitivity = 0;
    float startTime = 0;
    int currentPageIndex = -1;
    std::function<void(int)> OnPageChanged;
    float targethorizontal = 0;

    unsigned pointerEvents() const override { return kBeginDrag | kEndDrag; }
    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;
    // What a drag's end chooses from position p, when the drag began at startDragHorizontal.
    int PageForDragEnd(float p) const;
    void Update() override;
    void Reflect(engine::FieldVisitor& v) override;

private:
    void SetPageIndex(int index);
    float Horizontal() const;
};
