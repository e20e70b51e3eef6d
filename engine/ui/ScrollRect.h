#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/Rect.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class RectTransform;

// A scroll view: the pointer drags `content` (a RectTransform, usually a child of the viewport)
// 1:1 inside `viewport` (this object's rectangle unless set), along the enabled axes.
//
// normalizedPosition is 0–1 per axis: x 0 shows the content's left edge, 1 its right edge;
// y 0 its bottom, 1 its top. Setting it from code moves the content at once and stops the
// movement on that axis. Clamped movement keeps the viewport inside the content (content
// smaller than the viewport stays where its pivot puts it); Unrestricted lets it go anywhere.
// After a drag, with inertia, the content glides on with the drag's velocity (canvas units per
// second), slowing by decelerationRate each second.
//
// onValueChanged(normalizedPosition) runs once in the frame's LateUpdate when the content moved
// (by drag, glide or code) or the view or content changed size. onBeginDrag / onDrag / onEndDrag
// are hooks for other components; the EventSystem also sends the drag events to every other
// PointerHandler on this object (a page snapper), after this one.
class ScrollRect : public Behaviour, public PointerHandler {
public:
    BP_TYPE_NAME("ScrollRect")

    enum class MovementType { Unrestricted = 0, Clamped = 2 };

    Ref<RectTransform> content() const { return content_; }
    void setContent(Ref<RectTransform> c) { content_ = std::move(c); }
    // This object's RectTransform when not set.
    RectTransform* viewport() const;
    void setViewport(Ref<RectTransform> v) { viewport_ = std::move(v); }

    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Clamped;
    bool inertia = true;
    float decelerationRate = 0.135f; // share of the velocity left after one second

    Vec2 normalizedPosition() const;
    void setNormalizedPosition(Vec2 p);
    float horizontalNormalizedPosition() const { return NormalizedAt(0); }
    void setHorizontalNormalizedPosition(float v) { SetNormalizedAt(v, 0); }
    float verticalNormalizedPosition() const { return NormalizedAt(1); }
    void setVerticalNormalizedPosition(float v) { SetNormalizedAt(v, 1); }

    Vec2 velocity() const { return velocity_; }
    void setVelocity(Vec2 v) { velocity_ = v; }
    void StopMovement() { velocity_ = {0, 0}; }
    bool dragging() const { return dragging_; }

    UIEvent<Vec2> onValueChanged;
    UIEvent<const PointerEventData&> onBeginDrag;
    UIEvent<const PointerEventData&> onDrag;
    UIEvent<const PointerEventData&> onEndDrag;

    unsigned pointerEvents() const override { return kDrags; }
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;

    void LateUpdate() override;
    void OnEnable() override;
    void OnDisable() override;
    void Reflect(FieldVisitor& v) override;

    // The viewport's and the content's rectangles in the viewport's space (the content's
    // widened to the viewport on axes where it is smaller, as the clamping sees it).
    Rect viewBounds() const;
    Rect contentBounds() const;

private:
    float NormalizedAt(int axis) const;
    void SetNormalizedAt(float value, int axis);
    // How far the content must move back so that, moved by `delta`, it stays in bounds.
    Vec2 ClampOffset(Vec2 delta) const;
    void SetContentPosition(Vec2 anchored);

    Ref<RectTransform> content_;
    Ref<RectTransform> viewport_;
    Vec2 velocity_{0, 0};
    bool dragging_ = false;
    Vec2 pointerStartLocal_{0, 0};
    Vec2 contentStart_{0, 0};
    // What onValueChanged last reported against.
    bool havePrev_ = false;
    Vec2 prevPosition_{0, 0};
    Rect prevView_, prevContent_;
};

} // namespace engine
