/*
 * Computes an element's rectangle and local position from its anchors, pivot, anchored position
 * and size delta, measured against the parent's rectangle. Getters and setters first settle the
 * chain of parents from the top down; a local position changed from outside since the last Apply
 * is then converted back into an anchored position. Setters store the new values through
 * ChangeLayout, and Apply passes a changed rectangle on to the children.
 */
#include "engine/ui/RectTransform.h"

#include <cmath>
#include <limits>

#include "engine/core/Application.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ComponentCast.h"

namespace engine {
namespace {
RectTransform* RectOf(const GameObject* g) {
    return g ? ComponentCast::To<RectTransform>(&g->transform()) : nullptr;
}
const GameObject* ParentObject(const Component& c) {
    return c.gameObject() ? c.gameObject()->parent() : nullptr;
}
} // namespace

Ref<GameObject> RectTransform::CreateUIObject(const std::string& name, Transform* parent) {
    auto go = GameObject::CreateDetached(name, std::make_shared<RectTransform>());
    if (parent)
        go->SetParent(parent->gameObject(), false);
    else
        Application::Current().activeScene().AddRoot(go);
    return Ref<GameObject>(go);
}

Vec2 RectTransform::anchorMin() const {
    EnsureSynced();
    return anchorMin_;
}
Vec2 RectTransform::anchorMax() const {
    EnsureSynced();
    return anchorMax_;
}
Vec2 RectTransform::pivot() const {
    EnsureSynced();
    return pivot_;
}
Vec2 RectTransform::anchoredPosition() const {
    EnsureSynced();
    return anchoredPosition_;
}
Vec2 RectTransform::sizeDelta() const {
    EnsureSynced();
    return sizeDelta_;
}
Rect RectTransform::rect() const {
    EnsureSynced();
    return rect_;
}

// Callers sync first. Apply overwrites the local x and y, so a move made by hand and not yet
// adopted would be lost.
void RectTransform::ChangeLayout(Vec2 aMin, Vec2 aMax, Vec2 pivot, Vec2 anchored, Vec2 sizeDelta) {
    anchorMin_ = aMin;
    anchorMax_ = aMax;
    pivot_ = pivot;
    anchoredPosition_ = anchored;
    sizeDelta_ = sizeDelta;
    Apply();
}

void RectTransform::setAnchorMin(Vec2 v) {
    EnsureSynced();
    ChangeLayout(v, anchorMax_, pivot_, anchoredPosition_, sizeDelta_);
}
void RectTransform::setAnchorMax(Vec2 v) {
    EnsureSynced();
    ChangeLayout(anchorMin_, v, pivot_, anchoredPosition_, sizeDelta_);
}
void RectTransform::setAnchors(Vec2 min, Vec2 max) {
    EnsureSynced();
    ChangeLayout(min, max, pivot_, anchoredPosition_, sizeDelta_);
}
void RectTransform::setPivot(Vec2 v) {
    EnsureSynced();
    ChangeLayout(anchorMin_, anchorMax_, v, anchoredPosition_, sizeDelta_);
}
void RectTransform::setAnchoredPosition(Vec2 v) {
    EnsureSynced();
    ChangeLayout(anchorMin_, anchorMax_, pivot_, v, sizeDelta_);
}
void RectTransform::setSizeDelta(Vec2 v) {
    EnsureSynced();
    ChangeLayout(anchorMin_, anchorMax_, pivot_, anchoredPosition_, v);
}

// Distance of the lower-left corner from the anchorMin point in the parent; the stretched part of
// the size cancels out.
Vec2 RectTransform::offsetMin() const {
    EnsureSynced();
    return anchoredPosition_ - sizeDelta_ * pivot_;
}
Vec2 RectTransform::offsetMax() const {
    EnsureSynced();
    return anchoredPosition_ + sizeDelta_ * (Vec2(1) - pivot_);
}
// Moves the lower-left edges and leaves the others in place. With position 0, size delta 100 and
// pivot 0.5 the offsets are -50 and 50; setting -30 gives position 10 and size delta 80, so the
// upper offset is still 50.
void RectTransform::setOffsetMin(Vec2 v) {
    Vec2 offset = v - offsetMin();
    ChangeLayout(anchorMin_, anchorMax_, pivot_, anchoredPosition_ + offset * (Vec2(1) - pivot_),
                 sizeDelta_ - offset);
}
void RectTransform::setOffsetMax(Vec2 v) {
    Vec2 offset = v - offsetMax();
    ChangeLayout(anchorMin_, anchorMax_, pivot_, anchoredPosition_ + offset * pivot_, sizeDelta_ + offset);
}

// The anchors already contribute a share of the parent's size, so only the rest goes into
// sizeDelta: size 300 in a parent of 400 with anchors 0.25 and 0.75 stores 300 - 200 = 100. Any
// axis but 0 and 1 is ignored.
void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    if (axis < 0 || axis > 1) return;
    EnsureSynced();
    Vec2 sd = sizeDelta_;
    sd[axis] = size - ParentRectCached().size()[axis] * (anchorMax_[axis] - anchorMin_[axis]);
    ChangeLayout(anchorMin_, anchorMax_, pivot_, anchoredPosition_, sd);
}

void RectTransform::setSize(Vec2 size) {
    EnsureSynced();
    Vec2 stretch = ParentRectCached().size() * (anchorMax_ - anchorMin_);
    ChangeLayout(anchorMin_, anchorMax_, pivot_, anchoredPosition_, size - stretch);
}

// Order: lower left, upper left, upper right, lower right. rect() also settles the position that
// TransformPoint relies on.
std::array<Vec3, 4> RectTransform::worldCorners() const {
    Rect r = rect();
    return {TransformPoint({r.xMin(), r.yMin(), 0}), TransformPoint({r.xMin(), r.yMax(), 0}),
            TransformPoint({r.xMax(), r.yMax(), 0}), TransformPoint({r.xMax(), r.yMin(), 0})};
}

Vec2 RectTransform::WorldToLocal(const Vec3& world) const {
    EnsureSynced();
    return Vec2(InverseTransformPoint(world));
}

// Returns false, with `local` untouched, when there is no canvas or the element's plane collapses
// to a line or point on the screen.
bool RectTransform::ScreenToLocal(Vec2 screen, Vec2& local) const {
    Canvas* canvas = Canvas::RootOf(gameObject());
    if (!canvas) return false;
    EnsureSynced();
    // Solve for the point of this element's plane (z = 0) that lands on the screen point.
    Mat4 m = canvas->worldToScreen() * localToWorldMatrix();
    // Screen x is a·x + b·y and screen y is c·x + d·y, plus the translation removed in `r`; the
    // lines below invert that 2×2 system.
    float a = m[0][0], b = m[1][0], c = m[0][1], d = m[1][1];
    float det = a * d - b * c;
    if (std::abs(det) < 1e-12f) return false;
    Vec2 r = screen - Vec2(m[3][0], m[3][1]);
    local = {(d * r.x - b * r.y) / det, (a * r.y - c * r.x) / det};
    return true;
}

bool RectTransform::ContainsScreenPoint(Vec2 screen) const {
    Vec2 local;
    // rect_ can be read directly because a successful ScreenToLocal has already synced.
    return ScreenToLocal(screen, local) && rect_.Contains(local);
}

// Reads the parent's stored rectangle without syncing it, so the parent must be settled first.
// Without a RectTransform parent the rectangle is empty at the origin: anchors have no effect and
// sizeDelta is the whole size.
Rect RectTransform::ParentRectCached() const {
    RectTransform* p = RectOf(ParentObject(*this));
    return p ? p->rect_ : Rect{};
}

// With a parent rectangle of 400×200 centred on its origin, anchors (0, 0) to (1, 1), pivot 0.5,
// position 0 and size delta (-20, -20), the size is 380×180, the local position (0, 0) and the
// rectangle starts at (-190, -90).
void RectTransform::Apply() {
    Rect pr = ParentRectCached();
    Vec2 span = anchorMax_ - anchorMin_;
    Vec2 size = pr.size() * span + sizeDelta_;
    Vec2 reference = pr.min() + pr.size() * (anchorMin_ + span * pivot_);
    Vec2 local = reference + anchoredPosition_;
    Vec3 lp = localPosition();
    if (lp.x != local.x || lp.y != local.y) setLocalPosition({local.x, local.y, lp.z});
    // SyncSelf compares against these two records to notice a hand move or a new parent.
    appliedLocal_ = local;
    appliedParent_ = ParentObject(*this);
    applied_ = true;
    Rect next{-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
    // Children depend only on this rectangle, so the recursion stops where it is unchanged.
    if (next == rect_) return;
    // Children that were moved by hand are read against the rectangle they were moved in.
    ApplyChildren(true);
    rect_ = next;
    ApplyChildren(false);
}

void RectTransform::ApplyChildren(bool syncFirst) {
    if (!gameObject()) return;
    for (auto& child : gameObject()->children()) {
        if (RectTransform* c = RectOf(child.get())) {
            if (syncFirst)
                c->SyncSelf();
            else
                c->Apply();
        }
    }
}

// Solves Apply's position formula backwards: local x 50 with the reference at 20 becomes anchored
// x 30. Apply then records the position as its own.
void RectTransform::Adopt() {
    Rect pr = ParentRectCached();
    Vec2 reference = pr.min() + pr.size() * (anchorMin_ + (anchorMax_ - anchorMin_) * pivot_);
    anchoredPosition_ = Vec2(localPosition()) - reference;
    Apply();
}

void RectTransform::SyncSelf() const {
    auto* self = const_cast<RectTransform*>(this);
    // Before the first Apply there is no record to compare with, so the layout values win over the
    // current local position.
    if (!applied_) {
        self->Apply();
        return;
    }
    Vec3 lp = localPosition();
    // Only x and y belong to the layout; a change of z alone is not a move.
    bool moved = lp.x != appliedLocal_.x || lp.y != appliedLocal_.y;
    if (ParentObject(*this) != appliedParent_) {
        // Reparented: keeping the local values keeps the layout; keeping the world position
        // moved the element, and the layout follows it.
        if (moved)
            self->Adopt();
        else
            self->Apply();
    } else if (moved) {
        self->Adopt();
    }
}

void RectTransform::EnsureSynced() const {
    // Each level depends on its parent's rectangle, so settle the chain from the top.
    if (RectTransform* p = RectOf(ParentObject(*this))) p->EnsureSynced();
    SyncSelf();
}

void RectTransform::Awake() {
    EnsureSynced();
}
void RectTransform::OnEnable() {
    EnsureSynced();
}

void RectTransform::Reflect(FieldVisitor& v) {
    // Brings hand moves into anchoredPosition before it is written out.
    if (!v.reading()) EnsureSynced();
    Vec3 euler = localEulerAngles();
    const Vec3 eulerBefore = euler;
    Vec3 scale = localScale();
    float z = localPosition().z;
    v("anchorMin", anchorMin_);
    v("anchorMax", anchorMax_);
    v("pivot", pivot_);
    v("anchoredPosition", anchoredPosition_);
    v("sizeDelta", sizeDelta_);
    v("z", z);
    v("rotation", euler);
    v("scale", scale);
    if (!v.reading()) return;

    // Offsets are an alternative way to write a stretched element's edges; read only.
    constexpr float kUnset = std::numeric_limits<float>::quiet_NaN();
    // NaN marks an offset that was not given; an offset with either component still NaN is ignored
    // below.
    Vec2 offMin{kUnset, kUnset}, offMax{kUnset, kUnset};
    v("offsetMin", offMin);
    v("offsetMax", offMax);

    // An unchanged rotation is left alone instead of being rebuilt from its Euler angles.
    if (euler != eulerBefore) setLocalEulerAngles(euler);
    setLocalScale(scale);
    Vec3 lp = localPosition();
    setLocalPosition({lp.x, lp.y, z});
    // Apply runs directly, since a sync could take an earlier hand move for the newer value and
    // overwrite the anchoredPosition just read. The offset setters below do sync, so this must
    // come first.
    Apply();
    // Each offset setter keeps the opposite edges, so setting the maximum does not disturb the
    // minimum.
    if (!std::isnan(offMin.x) && !std::isnan(offMin.y)) setOffsetMin(offMin);
    if (!std::isnan(offMax.x) && !std::isnan(offMax.y)) setOffsetMax(offMax);
}

} // namespace engine
