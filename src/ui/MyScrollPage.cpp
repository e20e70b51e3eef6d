/*
 * Snaps a scroll view to evenly spaced pages. Init derives the page positions and the boundaries
 * between them from the number of content children, so it has to run again when pages are added or
 * removed. A drag suspends the glide in Update; its end picks a page, and SetPageIndex restarts
 * the glide from wherever the view then stands.
 */
#include "src/ui/MyScrollPage.h"

#include <algorithm>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

void MyScrollPage::Reflect(engine::FieldVisitor& v) {
    engine::Behaviour::Reflect(v);
    v("sensitivity", sensitivity);
    v("smooting", smooting);
}

void MyScrollPage::Init(std::function<void(int)> onPageChange, int nInitPage) {
    OnPageChanged = std::move(onPageChange);
    rect = gameObject()->GetComponent<engine::ScrollRect>();
    posList.clear();
    midList.clear();
    int n = 0;
    if (rect && rect->content()) n = rect->content()->childCount();
    // Three pages give positions 0, 0.5 and 1 with boundaries 0.25 and 0.75; a single page sits at
    // 0, which also avoids dividing by zero.
    for (int i = 0; i < n; ++i)
        posList.push_back(n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f);
    for (int i = 0; i + 1 < n; ++i)
        midList.push_back((posList[i] + posList[i + 1]) / 2);
    // Lies above the largest clamped position, 1.0, so the search in PageForDragEnd finds a page
    // for the last stretch too.
    midList.push_back(1.1f);
    isInit = true;
    SetIndexMove(nInitPage);
}

void MyScrollPage::SetIndexMove(int index) {
    if (posList.empty()) return;
    SetPageIndex(std::clamp(index, 0, static_cast<int>(posList.size()) - 1));
}

void MyScrollPage::SetPageIndex(int index) {
    if (!isInit) return;
    currentPageIndex = index;
    targethorizontal = posList[index];
    startTime = 0;
    stopMove = false;
    if (OnPageChanged) OnPageChanged(index);
}

float MyScrollPage::Horizontal() const {
    return rect ? rect->horizontalNormalizedPosition() : 0.0f;
}

void MyScrollPage::OnBeginDrag(engine::PointerEventData&) {
    if (!isInit) return;
    isDrag = true;
    startDragHorizontal = Horizontal();
}

// With three pages, sensitivity 0.5 and a drag from 0 to 0.2, p becomes 0.3, which passes 0.25 but
// not 0.75: page 1.
int MyScrollPage::PageForDragEnd(float p) const {
    p += (p - startDragHorizontal) * sensitivity;
    p = std::clamp(p, 0.0f, 1.0f);
    for (size_t i = 0; i < midList.size(); ++i)
        if (p <= midList[i]) return static_cast<int>(i);
    return 0;
}

void MyScrollPage::OnEndDrag(engine::PointerEventData&) {
    if (!isInit) return;
    // The last boundary (1.1) can name a page past the end when there are no pages at all.
    const int page = PageForDragEnd(Horizontal());
    if (page < static_cast<int>(posList.size())) SetPageIndex(page);
    isDrag = false;
}

void MyScrollPage::Update() {
    if (!isInit || isDrag || stopMove || !rect) return;
    startTime += engine::Time::deltaTime();
    // With smooting 2, a frame 0.25 s after the choice covers half of the remaining distance; from
    // 0.5 s on the factor is capped at 1, which lands on the page without overshooting.
    const float t = std::min(startTime * smooting, 1.0f);
    const float cur = rect->horizontalNormalizedPosition();
    rect->setHorizontalNormalizedPosition(cur + (targethorizontal - cur) * t);
    if (t >= 1.0f) stopMove = true;
}
