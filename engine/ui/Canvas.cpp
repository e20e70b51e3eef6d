/*
 * Places root canvases on the screen or in front of the main camera and supplies the matrices and
 * the drawing order the UI works with. Enabled canvases sit in one shared list from OnEnable until
 * Unlist; RootCanvasesInOrder filters and sorts that list. UpdateRoot stores the screen size,
 * scale and canvas size that the matrix methods read later, so it has to run first for them to
 * match the screen.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/ComponentCast.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIGraph.h"

namespace engine {
namespace {
std::vector<Canvas*>& Listed() {
    static std::vector<Canvas*> list;
    return list;
}

// Where an object sits in the loaded scenes, for hierarchy order between canvases.
std::vector<int> HierarchyPath(const GameObject* g) {
    std::vector<int> path;
    for (; g; g = g->parent())
        path.push_back(g->siblingIndex());
    std::reverse(path.begin(), path.end());
    return path;
}
// An object whose scene is not in the loaded list gets the list's size, so it sorts after the
// loaded ones.
int SceneIndex(const GameObject* g) {
    if (!g || !Application::HasCurrent()) return 0;
    auto scenes = Application::Current().loadedScenes();
    for (size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i] == g->scene()) return static_cast<int>(i);
    return static_cast<int>(scenes.size());
}
} // namespace

Canvas::~Canvas() {
    Unlist();
}

RectTransform* Canvas::rectTransform() const {
    return gameObject() ? ComponentCast::To<RectTransform>(&gameObject()->transform()) : nullptr;
}

void Canvas::setRenderMode(RenderMode mode) {
    renderMode_ = mode;
    if (isActiveAndEnabled() && isRootCanvas()) UpdateRoot(ScreenSize());
}

// Disabled canvases above do not count, so a canvas under a disabled one acts as a root itself.
bool Canvas::isRootCanvas() const {
    if (!gameObject()) return false;
    for (GameObject* g = gameObject()->parent(); g; g = g->parent())
        for (auto& c : g->GetComponents<Canvas>())
            if (c->enabled()) return false;
    return true;
}

Vec2 Canvas::ScreenSize() {
    return {static_cast<float>(Camera::pixelWidth()), static_cast<float>(Camera::pixelHeight())};
}

void Canvas::UpdateRoot(Vec2 screen) {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    screenSize_ = screen;
    auto scaler = gameObject()->GetComponent<CanvasScaler>();
    scaleFactor_ = scaler && scaler->enabled() ? scaler->ScaleFor(screen) : 1.0f;
    // Written as a negation so that NaN falls back to 1 as well; the division below needs a
    // positive scale.
    if (!(scaleFactor_ > 0)) scaleFactor_ = 1.0f;
    canvasSize_ = screen / scaleFactor_;

    // In overlay mode a world unit is a pixel, so the root sits at half the screen size; z stays
    // as it was.
    Vec3 place{screen.x * 0.5f, screen.y * 0.5f, rt->localPosition().z};
    float worldScale = scaleFactor_;
    if (renderMode_ == RenderMode::ScreenSpaceCamera) {
        if (Camera* cam = Camera::main()) {
            Vec3 c = cam->transform()->position();
            place = {c.x, c.y, rt->localPosition().z};
            // Pixels per canvas unit times world units per pixel gives world units per canvas
            // unit.
            worldScale = scaleFactor_ * cam->unitsPerPixel();
        }
    }
    rt->EnsureSynced();
    rt->ChangeLayout({0, 0}, {0, 0}, {0.5f, 0.5f}, rt->anchoredPosition_, canvasSize_);
    if (rt->localRotation() != Quat(1, 0, 0, 0)) rt->setLocalRotation(Quat(1, 0, 0, 0));
    Vec3 scale{worldScale, worldScale, 1.0f};
    if (rt->localScale() != scale) rt->setLocalScale(scale);
    if (rt->position() != place) rt->setPosition(place);
    rt->SyncSelf();
}

// Moves the root's origin to the middle of the screen and flips y. With scale 1 on 1080 x 1920,
// canvas point (100, 100) becomes (640, 860).
Mat4 Canvas::rootToScreen() const {
    Mat4 m(1.0f);
    m[0][0] = scaleFactor_;
    m[1][1] = -scaleFactor_;
    m[3][0] = screenSize_.x * 0.5f;
    m[3][1] = screenSize_.y * 0.5f;
    return m;
}

Mat4 Canvas::worldToScreen() const {
    RectTransform* rt = rectTransform();
    if (renderMode_ == RenderMode::ScreenSpaceOverlay || !rt) {
        Mat4 m(1.0f);
        m[1][1] = -1.0f;
        m[3][1] = screenSize_.y;
        return m;
    }
    // The inverse root transform takes out the camera's placement and scale, leaving canvas units
    // for rootToScreen().
    return rootToScreen() * rt->worldToLocalMatrix();
}

std::vector<Canvas*> Canvas::RootCanvasesInOrder() {
    struct Keyed {
        Canvas* canvas;
        int scene;
        std::vector<int> path;
    };
    std::vector<Keyed> keyed;
    for (Canvas* c : Listed())
        if (c->isActiveAndEnabled() && c->rectTransform() && c->isRootCanvas())
            keyed.push_back({c, SceneIndex(c->gameObject()), HierarchyPath(c->gameObject())});
    // Order is sortingOrder, then scene, then sibling path compared index by index: {0, 2} comes
    // before {0, 2, 1}, and both before {1}.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.canvas->sortingOrder_ != b.canvas->sortingOrder_)
            return a.canvas->sortingOrder_ < b.canvas->sortingOrder_;
        if (a.scene != b.scene) return a.scene < b.scene;
        return a.path < b.path;
    });
    std::vector<Canvas*> out;
    out.reserve(keyed.size());
    for (auto& k : keyed)
        out.push_back(k.canvas);
    return out;
}

Canvas* Canvas::Of(const GameObject* object) {
    for (const GameObject* g = object; g; g = g->parent())
        for (auto& c : g->GetComponents<Canvas>())
            if (c->enabled()) return c.Get();
    return nullptr;
}

Canvas* Canvas::RootOf(const GameObject* object) {
    // Overwritten on the way up, so the topmost enabled canvas wins, where Of() stops at the
    // nearest.
    Canvas* found = nullptr;
    for (const GameObject* g = object; g; g = g->parent())
        for (auto& c : g->GetComponents<Canvas>())
            if (c->enabled()) found = c.Get();
    return found;
}

void Canvas::Reflect(FieldVisitor& v) {
    Component::Reflect(v);
    int mode = static_cast<int>(renderMode_);
    v("sortingOrder", sortingOrder_);
    v("renderMode", mode);
    if (v.reading()) {
        if (mode == 0 || mode == 1)
            renderMode_ = static_cast<RenderMode>(mode);
        else
            Log::Error("Canvas: unknown renderMode " + std::to_string(mode) + "; kept the last one");
    }
}

void Canvas::Awake() {
    if (!rectTransform())
        Log::Error("Canvas on '" + gameObject()->name() +
                   "' needs a RectTransform (\"rect\" in its template); it draws nothing");
}

void Canvas::OnEnable() {
    auto& list = Listed();
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
    UIGraph::Shared().Invalidate();
    if (rectTransform() && isRootCanvas()) UpdateRoot(ScreenSize());
}

void Canvas::OnDisable() {
    Unlist();
}
void Canvas::OnDestroy() {
    Unlist();
}

// Runs from OnDisable, OnDestroy and the destructor, so it may find nothing to erase. The list
// holds raw pointers, and a canvas left in it after its death would dangle.
void Canvas::Unlist() {
    UIGraph::Shared().Invalidate();
    auto& list = Listed();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

} // namespace engine
