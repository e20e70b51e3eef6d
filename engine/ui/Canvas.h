#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Rect.h"

namespace engine {

class RectTransform;

// The root of a UI tree, drawn after the world. Its object's RectTransform is driven: it covers
// the screen, sized by the CanvasScaler on the same object (screen size when there is none).
// Canvases draw by ascending sortingOrder, equal orders in hierarchy order; inside a canvas,
// elements draw in hierarchy order (children over their parent, later siblings over earlier).
//
// ScreenSpaceOverlay puts the canvas in world space as screen pixels (origin lower-left, y up);
// ScreenSpaceCamera puts it in front of the main camera at the camera's scale (100 reference
// pixels a world unit at orthographicSize 9.6), so world positions of UI elements compare with
// world objects. Both draw the same. A Canvas below another Canvas is part of that one.
class Canvas : public Component {
public:
    BP_TYPE_NAME("Canvas")

    enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1 };

    int sortingOrder() const { return sortingOrder_; }
    void setSortingOrder(int order) { sortingOrder_ = order; }
    RenderMode renderMode() const { return renderMode_; }
    void setRenderMode(RenderMode mode);

    bool isRootCanvas() const;
    // Screen pixels per canvas unit; canvas size in canvas units (valid after UpdateRoot).
    float scaleFactor() const { return scaleFactor_; }
    Vec2 canvasSize() const { return canvasSize_; }
    RectTransform* rectTransform() const;

    // Lays the root out for a screen of this size (pixels); the UI systems call it each frame.
    void UpdateRoot(Vec2 screenSize);
    // Canvas-space point (the root's own space) → screen pixels, origin top-left, y down.
    Mat4 rootToScreen() const;
    // World → screen pixels (origin top-left, y down) for elements of this canvas.
    Mat4 worldToScreen() const;

    // The screen size the UI lays out for: the reference picture, 1080 × 1920.
    static Vec2 ScreenSize();
    // Enabled root canvases, in drawing order.
    static std::vector<Canvas*> RootCanvasesInOrder();
    // The nearest canvas at or above this object (nullptr if none); its root canvas.
    static Canvas* Of(const GameObject* object);
    static Canvas* RootOf(const GameObject* object);

    void Reflect(FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    ~Canvas() override;

private:
    void Unlist();

    int sortingOrder_ = 0;
    RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
    float scaleFactor_ = 1.0f;
    Vec2 canvasSize_{1080, 1920};
    Vec2 screenSize_{1080, 1920};
};

} // namespace engine
