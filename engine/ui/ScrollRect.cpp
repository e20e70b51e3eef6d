/*
 * Moves a content rectangle under a viewport in answer to pointer drags, leftover velocity and
 * normalized positions set by code. Both rectangles are measured in the viewport's space, and the
 * result is written to the content's anchoredPosition. Drag events move the content as they
 * arrive; LateUpdate then glides or clamps it, samples the drag's velocity and compares with the
 * last snapshot to decide whether listeners are told. OnDrag and OnEndDrag do nothing until
 * OnBeginDrag has set dragging_.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/ComponentCast.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// Can be null when no viewport is set and this object has no RectTransform, so callers check
// before measuring.
RectTransform* ScrollRect::viewport() const {
    if (RectTransform* v = viewport_.Get()) return v;
    return gameObject() ? ComponentCast::To<RectTransform>(&gameObject()->transform()) : nullptr;
}

Rect ScrollRect::viewBounds() const {
    RectTransform* vp = viewport();
    return vp ? vp->rect() : Rect{};
}

Rect ScrollRect::contentBounds() const {
    RectTransform* vp = viewport();
    RectTransform* c = content_.Get();
    if (!vp || !c) return {};
    auto corners = c->worldCorners();
    Vec2 lo = vp->WorldToLocal(corners[0]), hi = lo;
    // A rotated or flipped content can have its extremes at any corner, so all four are compared.
    for (auto& w : corners) {
        Vec2 p = vp->WorldToLocal(w);
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    Vec2 size = hi - lo, center = (lo + hi) * 0.5f;
    Vec2 view = vp->rect().size();
    Vec2 pivot = c->pivot();
    for (int axis = 0; axis < 2; ++axis) {
        float excess = view[axis] - size[axis];
        if (excess > 0) {
            // Widens around the pivot: with content 60 high, a view of 100 and pivot y 1, the
            // centre drops by 40 * 0.5 = 20, so the top edge stays put and the extra 40 goes
            // below.
            center[axis] -= excess * (pivot[axis] - 0.5f);
            size[axis] = view[axis];
        }
    }
    return Rect::MinMax(center - size * 0.5f, center + size * 0.5f);
}

float ScrollRect::NormalizedAt(int axis) const {
    if (!content_ || !viewport()) return 0.0f;
    Rect cb = contentBounds(), vb = viewBounds();
    float hidden = cb.size()[axis] - vb.size()[axis];
    // Nothing is hidden, so there is no range to divide by; the answer is just which side of the
    // view the content's minimum lies on.
    if (hidden <= 1e-3f) return vb.min()[axis] > cb.min()[axis] + 1e-3f ? 1.0f : 0.0f;
    return (vb.min()[axis] - cb.min()[axis]) / hidden;
}

Vec2 ScrollRect::normalizedPosition() const {
    return {NormalizedAt(0), NormalizedAt(1)};
}

void ScrollRect::setNormalizedPosition(Vec2 p) {
    SetNormalizedAt(p.x, 0);
    SetNormalizedAt(p.y, 1);
}

void ScrollRect::SetNormalizedAt(float value, int axis) {
    RectTransform* c = content_.Get();
    if (!c || !viewport()) return;
    if (!std::isfinite(value)) {
        Log::Error("ScrollRect on '" + gameObject()->name() + "': normalized position " +
                   std::to_string(value) + " ignored");
        return;
    }
    if (movementType == MovementType::Clamped) value = std::clamp(value, 0.0f, 1.0f);
    Rect cb = contentBounds(), vb = viewBounds();
    float hidden = cb.size()[axis] - vb.size()[axis];
    // With 200 hidden, a view starting at 0 and value 0.25, the content's minimum must lie at -50;
    // NormalizedAt inverts this as (0 + 50) / 200.
    float wantMin = vb.min()[axis] - value * hidden;
    float delta = wantMin - cb.min()[axis];
    if (std::abs(delta) <= 0.01f) return;
    Vec2 pos = c->anchoredPosition();
    pos[axis] += delta;
    c->setAnchoredPosition(pos);
    velocity_[axis] = 0.0f;
}

Vec2 ScrollRect::ClampOffset(Vec2 delta) const {
    Vec2 offset{0, 0};
    if (movementType == MovementType::Unrestricted) return offset;
    Rect cb = contentBounds(), vb = viewBounds();
    const bool axes[2] = {horizontal, vertical};
    for (int axis = 0; axis < 2; ++axis) {
        if (!axes[axis]) continue;
        float lo = cb.min()[axis] + delta[axis], hi = cb.max()[axis] + delta[axis];
        float minOffset = vb.min()[axis] - lo, maxOffset = vb.max()[axis] - hi;
        // With a view of 0 to 100 and content moved to 10 to 210, minOffset is -10 and closes the
        // gap at the low edge. Content at -110 to 90 gives maxOffset 10 instead. The small
        // tolerance keeps rounding noise from counting as a gap.
        if (minOffset < -0.001f)
            offset[axis] = minOffset;
        else if (maxOffset > 0.001f)
            offset[axis] = maxOffset;
    }
    return offset;
}

void ScrollRect::SetContentPosition(Vec2 pos) {
    RectTransform* c = content_.Get();
    if (!c) return;
    Vec2 cur = c->anchoredPosition();
    // A disabled axis keeps its present value, whatever the drag or glide worked out for it.
    if (!horizontal) pos.x = cur.x;
    if (!vertical) pos.y = cur.y;
    if (pos != cur) c->setAnchoredPosition(pos);
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    RectTransform* vp = viewport();
    RectTransform* c = content_.Get();
    if (!vp || !c || !isActiveAndEnabled()) return;
    // From the press point, so the content stays under the finger from the first pixel.
    if (!vp->ScreenToLocal(e.pressPosition, pointerStartLocal_)) return;
    // Fixed for the whole drag: OnDrag adds the total pointer travel to this start, so clamped or
    // skipped events leave no drift.
    contentStart_ = c->anchoredPosition();
    velocity_ = {0, 0};
    dragging_ = true;
    onBeginDrag.Invoke(e);
}

void ScrollRect::OnDrag(PointerEventData& e) {
    RectTransform* vp = viewport();
    RectTransform* c = content_.Get();
    if (!dragging_ || !vp || !c) return;
    Vec2 local;
    if (!vp->ScreenToLocal(e.position, local)) return;
    Vec2 pos = contentStart_ + (local - pointerStartLocal_);
    // ClampOffset measures from where the content is now, so it needs the step from there, not the
    // travel since the press.
    pos += ClampOffset(pos - c->anchoredPosition());
    SetContentPosition(pos);
    onDrag.Invoke(e);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
    if (!dragging_) return;
    dragging_ = false;
    onEndDrag.Invoke(e);
}

void ScrollRect::OnEnable() {
    // Changes from here on are reported, including ones made before the first LateUpdate.
    RectTransform* c = content_.Get();
    havePrev_ = c && viewport();
    if (!havePrev_) return;
    prevPosition_ = c->anchoredPosition();
    prevView_ = viewBounds();
    prevContent_ = contentBounds();
}

// Dropping dragging_ makes the handlers ignore the rest of a gesture that was under way.
void ScrollRect::OnDisable() {
    dragging_ = false;
    velocity_ = {0, 0};
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content_.Get();
    if (!c || !viewport()) return;
    const float dt = Time::deltaTime();
    Vec2 pos = c->anchoredPosition();
    Vec2 offset = ClampOffset({0, 0});
    // A non-zero offset counts even without velocity, so content left out of bounds by a resize or
    // a move from code is pulled back here.
    if (!dragging_ && dt > 0 && (offset != Vec2(0) || velocity_ != Vec2(0))) {
        const bool axes[2] = {horizontal, vertical};
        for (int axis = 0; axis < 2; ++axis) {
            if (!axes[axis] || !inertia) {
                velocity_[axis] = 0;
                continue;
            }
            // The power makes the slowdown independent of frame rate: at 0.135 and dt 1/60 the
            // factor is about 0.967, so 600 units per second becomes about 580. Below 1 unit per
            // second the glide stops, as the decay alone would not reach zero.
            velocity_[axis] *= std::pow(decelerationRate, dt);
            if (std::abs(velocity_[axis]) < 1.0f) velocity_[axis] = 0;
            pos[axis] += velocity_[axis] * dt;
        }
        if (movementType == MovementType::Clamped) {
            Vec2 back = ClampOffset(pos - c->anchoredPosition());
            pos += back;
            for (int axis = 0; axis < 2; ++axis)
                if (back[axis] != 0) velocity_[axis] = 0; // ran into the edge
        }
        SetContentPosition(pos);
    }
    Vec2 now = c->anchoredPosition();
    if (dragging_ && inertia && dt > 0) {
        Vec2 fresh = (now - prevPosition_) / dt;
        // Blends in the newest speed so that one uneven frame does not set the glide: its weight
        // is 1/6 at dt 1/60 and reaches 1 from dt 0.1 up. This needs prevPosition_ from the last
        // frame, so it runs before the snapshot is replaced.
        velocity_ = glm::mix(velocity_, fresh, std::min(dt * 10.0f, 1.0f));
    }
    Rect vb = viewBounds(), cb = contentBounds();
    bool changed = !havePrev_ || (now != prevPosition_ || vb != prevView_ || cb != prevContent_);
    // The snapshot is stored before listeners run, so a move made by a listener shows up as a
    // change in the next LateUpdate.
    havePrev_ = true;
    prevPosition_ = now;
    prevView_ = vb;
    prevContent_ = cb;
    if (changed) onValueChanged.Invoke(normalizedPosition());
}

void ScrollRect::Reflect(FieldVisitor& v) {
    Behaviour::Reflect(v);
    int movement = static_cast<int>(movementType);
    v("content", content_);
    v("viewport", viewport_);
    v("horizontal", horizontal);
    v("vertical", vertical);
    v("movementType", movement);
    v("inertia", inertia);
    v("decelerationRate", decelerationRate);
    if (!v.reading()) return;
    // The value is checked before the cast because 1 has no enumerator.
    if (movement == 0 || movement == 2) {
        movementType = static_cast<MovementType>(movement);
    } else {
        Log::Error("ScrollRect: movementType " + std::to_string(movement) +
                   " not supported (0 Unrestricted, "
                   "2 Clamped); Clamped used");
        movementType = MovementType::Clamped;
    }
    // Written as a negated range test so that NaN fails it too.
    if (!(decelerationRate >= 0 && decelerationRate <= 1)) {
        Log::Error("ScrollRect: decelerationRate must be 0–1; 0.135 used");
        decelerationRate = 0.135f;
    }
}

} // namespace engine
