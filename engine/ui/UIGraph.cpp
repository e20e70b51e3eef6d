/*
 * Flattens the object trees under the root canvases into one back-to-front list of elements, which
 * then serves both for painting and for finding what lies under the pointer. Rebuild empties the
 * lists, sends each root canvas through Visit and finally looks for the last element that hides
 * all before it. Draw and Raycast only read that result, so a build has to come first, and they
 * show the tree as it was then, skipping graphics that are gone since.
 */
#include "engine/ui/UIGraph.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/ComponentCast.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {
// Twice the signed area of the triangle a, b, p. The sign tells the side of the line a-b that p
// lies on, 0 means on the line: a (0,0), b (1,0), p (0,1) gives 1.
float Cross(Vec2 a, Vec2 b, Vec2 p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// Inside a convex quad given in order (either winding), edges included.
bool InQuad(const std::array<Vec2, 4>& q, Vec2 p) {
    bool neg = false, pos = false;
    for (int i = 0; i < 4; ++i) {
        float c = Cross(q[i], q[(i + 1) % 4], p);
        neg = neg || c < 0;
        pos = pos || c > 0;
    }
    // Both signs together mean p is left of one edge and right of another, so outside. A zero sets
    // neither flag, which is what counts the edges in.
    return !(neg && pos);
}

bool Inside(const PixelRect& r, Vec2 p) {
    return p.x >= r.x && p.y >= r.y && p.x <= r.x + r.w && p.y <= r.y + r.h;
}

// Whether `r` reaches every pixel of the screen once its edges are rounded to whole pixels.
bool ReachesAll(const PixelRect& r, Vec2 screen) {
    constexpr float kSlack = 0.25f; // well inside the rounding, above float noise
    // On a screen 1920 wide, edges at 0.2 and 1919.8 still pass; a left edge at 0.5 does not.
    return r.x <= kSlack && r.y <= kSlack && r.x + r.w >= screen.x - kSlack && r.y + r.h >= screen.y - kSlack;
}

// The bounds equal the shape only when it is axis-aligned; a rotated quad would leave their
// corners bare.
bool CoversScreen(const UIElement& e, Vec2 screen) {
    return e.draw && e.axisAligned && (!e.clipped || ReachesAll(e.clip, screen)) && ReachesAll(e.bounds, screen) &&
           e.graphic->DrawsOpaque(e.opacity);
}
} // namespace

UIGraph& UIGraph::Shared() {
    static UIGraph graph;
    return graph;
}

void UIGraph::EnsureFresh() {
    int64_t now = Time::frameCount();
    // In frame 10 a list from frame 9 or 10 is kept, while one from 8 or 11 is rebuilt. kNever is
    // far below zero and so falls under the first test.
    if (builtFrame_ < now - 1 || builtFrame_ > now) Rebuild();
}

void UIGraph::Rebuild() {
    elements_.clear();
    layers_.clear();
    hitBounds_.clear();
    hitIndex_.clear();
    builtFrame_ = Time::frameCount();
    const Vec2 screen = Canvas::ScreenSize();
    for (Canvas* canvas : Canvas::RootCanvasesInOrder()) {
        canvas->UpdateRoot(screen);
        Walk walk{canvas->worldToScreen(), 1.0f, {0, 0, screen.x, screen.y}, false, true};
        Visit(*canvas->gameObject(), walk);
    }
    firstDrawn_ = 0;
    covered_ = false;
    // Searches from the top down, so the first match is the last covering element; whatever
    // precedes it would be painted over.
    for (size_t i = elements_.size(); i > 0 && !covered_; --i) {
        if (CoversScreen(elements_[i - 1], screen)) {
            covered_ = true;
            firstDrawn_ = i - 1;
        }
    }
}

// Walk is a copy: what an object changes in it reaches its own children, but neither its siblings
// nor its parent.
void UIGraph::Visit(GameObject& object, Walk walk) {
    auto* rt = ComponentCast::To<RectTransform>(&object.transform());
    if (rt) rt->SyncSelf();
    Graphic* graphic = nullptr;
    Mask* mask = nullptr;
    bool grouped = false;
    for (auto& c : object.components()) {
        Component* comp = c.get();
        if (!comp->enabled() || comp->IsDestroyed() || comp == rt) continue;
        // With several on one object, the first enabled Graphic counts but the last enabled Mask,
        // while groups all apply in turn.
        if (auto* g = ComponentCast::To<Graphic>(comp)) {
            if (!graphic) graphic = g;
        } else if (auto* m = ComponentCast::To<Mask>(comp)) {
            mask = m;
        } else if (auto* group = ComponentCast::To<CanvasGroup>(comp)) {
            grouped = true;
            // Under a parent at 0.5, an alpha of 0.8 gives 0.4, or 0.8 when the parent groups are
            // ignored.
            walk.opacity = group->ignoreParentGroups ? group->alpha() : walk.opacity * group->alpha();
            walk.layerOpacity *= group->alpha();
            // Fading the finished picture would also dim this group, which must not follow its
            // parents, so that layer is drawn element by element.
            if (walk.layer >= 0 && group->ignoreParentGroups) layers_[static_cast<size_t>(walk.layer)].composable = false;
            if (!group->blocksRaycasts) walk.raycast = false;
        }
    }
    // The outermost group draws its subtree as one picture (faded as a whole, kept while still).
    int startedLayer = -1;
    // Testing walk.layer keeps layers from nesting, so their ranges do not overlap. At opacity 0
    // none is started, which leaves a descendant that ignores its parents free to start its own.
    if (walk.layer < 0 && walk.opacity > 0.0f && (walk.opacity < 1.0f || grouped)) {
        startedLayer = static_cast<int>(layers_.size());
        layers_.push_back({object.instanceId(), walk.opacity, elements_.size(), elements_.size(), true});
        walk.layer = startedLayer;
        walk.layerOpacity = 1.0f;
    }
    if (rt && (graphic || mask)) {
        UIElement e;
        e.toScreen = walk.worldToScreen * rt->localToWorldMatrix();
        const Rect& r = rt->layoutRect();
        auto at = [&](float x, float y) { return Vec2(e.toScreen * Vec4(x, y, 0.0f, 1.0f)); };
        // Listed going round the rectangle, the order InQuad relies on.
        e.corners = {at(r.xMin(), r.yMax()), at(r.xMax(), r.yMax()), at(r.xMax(), r.yMin()),
                     at(r.xMin(), r.yMin())};
        Vec2 lo = e.corners[0], hi = e.corners[0];
        for (auto& p : e.corners) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        e.bounds = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
        e.axisAligned = std::abs(e.toScreen[0][1]) < 1e-6f && std::abs(e.toScreen[1][0]) < 1e-6f;
        e.opacity = walk.opacity;
        e.layer = walk.layer;
        e.layerOpacity = walk.layerOpacity;
        e.clip = walk.clip;
        e.clipped = walk.clipped;
        bool visible = !walk.clipped || !walk.clip.Intersect(e.bounds).empty();
        if (graphic) {
            e.graphic = graphic;
            e.ref = Ref<Graphic>(std::static_pointer_cast<Graphic>(graphic->shared_from_this()));
            e.draw = visible && (!mask || mask->showMaskGraphic);
            e.raycast = walk.raycast && graphic->raycastTarget && visible;
            // The two vectors grow together and share positions; size() is the index this element
            // gets when it is pushed below.
            if (e.raycast) {
                hitBounds_.push_back(e.bounds);
                hitIndex_.push_back(static_cast<int>(elements_.size()));
            }
            elements_.push_back(e);
        }
        if (mask) {
            // Comes after the mask's own element is stored, so that graphic keeps the outer clip
            // and only the children get the narrower one.
            walk.clip = walk.clipped ? walk.clip.Intersect(e.bounds) : e.bounds;
            walk.clipped = true;
        }
    }
    for (auto& child : object.children())
        if (child->activeSelf() && !child->IsDestroyed()) Visit(*child, walk);
    if (startedLayer >= 0) layers_[static_cast<size_t>(startedLayer)].end = elements_.size();
}

GameObject* UIGraph::Raycast(Vec2 p) const {
    const PixelRect* bounds = hitBounds_.data();
    for (size_t i = hitBounds_.size(); i > 0;) {
        // The plain bounds first, in a tight loop; the rest only for the few that pass.
        do {
            --i;
        } while (i > 0 && !Inside(bounds[i], p));
        // The loop above also ends at index 0 without a hit, so the bounds it stopped on are
        // tested once more.
        if (!Inside(bounds[i], p)) break;
        const UIElement& e = elements_[hitIndex_[i]];
        if (e.clipped && !Inside(e.clip, p)) continue;
        if (!e.axisAligned && !InQuad(e.corners, p)) continue;
        // The list is from the last drawn frame; skip what went away since.
        if (Graphic* g = e.ref.Get(); g && g->isActiveAndEnabled()) return g->gameObject();
    }
    return nullptr;
}

void UIGraph::Draw(Renderer& renderer) const { DrawRange(renderer, firstDrawn_, elements_.size(), false); }

void UIGraph::DrawRange(Renderer& renderer, size_t from, size_t to, bool inLayer) const {
    bool pushed = false;
    PixelRect current;
    for (size_t i = from; i < to; ++i) {
        const UIElement& e = elements_[i];
        if (!inLayer && e.layer >= 0) {
            const UILayerRange& layer = layers_[static_cast<size_t>(e.layer)];
            if (layer.first == i && layer.composable) {
                // Closed before the layer opens, so that clips pushed inside it pair up with their
                // own pops.
                if (pushed) renderer.PopClip();
                pushed = false;
                if (renderer.PushLayer(layer.key, layer.opacity)) {
                    DrawRange(renderer, i, layer.end, true);
                    renderer.PopLayer();
                    // The loop's ++i then lands on layer.end, just past what the layer drew. If
                    // PushLayer returns false, the elements are drawn directly with their full
                    // opacity instead.
                    i = layer.end - 1;
                    continue;
                }
            }
        }
        if (!e.draw || !e.ref) continue;
        if (e.clipped) {
            if (!pushed || !(current == e.clip)) {
                if (pushed) renderer.PopClip();
                renderer.PushClip(e.clip);
                current = e.clip;
                pushed = true;
            }
        } else if (pushed) {
            renderer.PopClip();
            pushed = false;
        }
        // With an outer group at 0.5 and an inner one at 0.8, the layer takes 0.5 as a whole and
        // the element 0.8; outside a layer the element takes 0.4 itself.
        e.graphic->Draw(renderer, e.toScreen, inLayer ? e.layerOpacity : e.opacity);
    }
    if (pushed) renderer.PopClip();
}

} // namespace engine
