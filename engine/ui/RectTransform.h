#pragma once
#include <array>
#include <string>

#include "engine/core/Transform.h"
#include "engine/ui/Rect.h"

namespace engine {

// The transform of a UI element: a rectangle placed inside its parent's rectangle.
//
// Units are canvas units (reference pixels of the canvas scaler), y upwards. Anchors are
// fractions (0–1) of the parent's rectangle; the pivot is a fraction of this rectangle.
// The element's size is sizeDelta plus the parent size times (anchorMax − anchorMin), and
// its pivot sits at anchoredPosition from the anchors' reference point (the point between
// the anchors chosen by the pivot). A parent without a RectTransform counts as an empty
// rectangle at its origin.
//
// The layout writes the pivot's place into the plain Transform's local position (z is left
// alone), so world positions, children and everything that reads the Transform stay right.
// Setting localPosition directly, or reparenting, is picked up the next time any layout value
// is read (anchoredPosition follows the new position), and every frame by the UI systems.
class RectTransform : public Transform {
public:
    BP_TYPE_NAME("RectTransform")

    // A live scene object with a RectTransform, under `parent` or at the root of the active scene.
    static Ref<GameObject> CreateUIObject(const std::string& name, Transform* parent = nullptr);

    Vec2 anchorMin() const;
    Vec2 anchorMax() const;
    Vec2 pivot() const;
    Vec2 anchoredPosition() const;
    Vec2 sizeDelta() const;
    void setAnchorMin(Vec2 v);
    void setAnchorMax(Vec2 v);
    void setAnchors(Vec2 min, Vec2 max);
    // Moves the pivot inside the rectangle; the rectangle itself moves with it (as in a layout
    // editor that keeps anchoredPosition).
    void setPivot(Vec2 v);
    void setAnchoredPosition(Vec2 v);
    void setSizeDelta(Vec2 v);

    // Edges of the rectangle relative to the anchors: lower-left and upper-right.
    Vec2 offsetMin() const;
    Vec2 offsetMax() const;
    void setOffsetMin(Vec2 v);
    void setOffsetMax(Vec2 v);

    // The rectangle in this element's own space (the pivot at the origin).
    Rect rect() const;
    Vec2 size() const { return rect().size(); }
    // The rectangle as of the last layout sync, without syncing (drawing code, after a sync).
    const Rect& layoutRect() const { return rect_; }
    // Changes sizeDelta so that the rectangle gets this size (canvas units) on one axis or both.
    void SetSizeWithCurrentAnchors(int axis, float size);
    void setSize(Vec2 size);

    // Corners in world space: lower-left, upper-left, upper-right, lower-right. Under a screen
    // overlay canvas world space is reference pixels of the screen, origin lower-left.
    std::array<Vec3, 4> worldCorners() const;
    // A world point in this element's own space (x, y; z dropped).
    Vec2 WorldToLocal(const Vec3& world) const;
    // A screen point (reference pixels, origin top-left, as Input reports) in this element's
    // own space, through the canvas above it. False, `local` untouched, without a canvas or
    // when the element is squashed flat.
    bool ScreenToLocal(Vec2 screenPoint, Vec2& local) const;
    bool ContainsScreenPoint(Vec2 screenPoint) const;

    void Reflect(FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;

    // Layout upkeep, for the UI systems: takes in moves and reparenting done through the plain
    // Transform. Parents first: call it top-down, or use EnsureSynced() for one element.
    void SyncSelf() const;
    void EnsureSynced() const;

private:
    friend class Canvas;
    void ChangeLayout(Vec2 aMin, Vec2 aMax, Vec2 pivot, Vec2 anchored, Vec2 sizeDelta);
    Rect ParentRectCached() const;
    // Recomputes the local position and rectangle from the layout values and, when the
    // rectangle changed, the children's.
    void Apply();
    void ApplyChildren(bool syncFirst);
    void Adopt(); // anchoredPosition from the present local position

    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 anchoredPosition_{0, 0};
    Vec2 sizeDelta_{100, 100};

    // What the layout last wrote and under which parent; a difference means someone else moved
    // or reparented the element.
    Rect rect_{-50, -50, 100, 100};
    Vec2 appliedLocal_{0, 0};
    const GameObject* appliedParent_ = nullptr;
    bool applied_ = false;
};

} // namespace engine
