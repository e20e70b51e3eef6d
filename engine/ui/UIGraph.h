#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/RenderTypes.h"

namespace engine {

class GameObject;
class Graphic;
class Renderer;

// One graphic of a laid-out UI, in screen terms (reference pixels, origin top-left).
struct UIElement {
    Graphic* graphic = nullptr; // valid while `ref` is
    Ref<Graphic> ref;
    Mat4 toScreen{1.0f};           // element space → screen
    std::array<Vec2, 4> corners{}; // of its rectangle on screen
    PixelRect bounds;              // around the corners
    PixelRect clip;                // the masks above it (when clipped)
    float opacity = 1.0f;          // from the canvas groups above
    int layer = -1;                // the fading group it belongs to (an index of layers())
    float layerOpacity = 1.0f;     // from the canvas groups above, inside that group
    bool clipped = false;
    bool axisAligned = true;
    bool draw = true;    // false for a mask that hides its own graphic, or when clipped away
    bool raycast = true; // catches the pointer
};

// A canvas group drawn as one picture (faded as a whole): elements [first, end).
struct UILayerRange {
    uint64_t key = 0; // the group's object
    float opacity = 1.0f;
    size_t first = 0, end = 0;
    bool composable = true; // false when a group inside ignores this one
};

// The UI as it stands: every enabled root canvas laid out for the screen and its graphics listed
// in drawing order (which is also the pointer's order, top-most last). Built once a frame, when
// the UI is drawn, and reused by the event system to route the next frame's presses against
// what the player saw; built on demand when nothing was drawn.
class UIGraph {
public:
    static UIGraph& Shared();

    // Lays out the canvases and lists their graphics now.
    void Rebuild();
    // Rebuilds unless the list is from this frame or the previous one.
    void EnsureFresh();
    // The next EnsureFresh rebuilds (canvases call it when they come and go, so a list never
    // outlives its scene or application).
    void Invalidate() { builtFrame_ = kNever; }
    int64_t builtFrame() const { return builtFrame_; }
    const std::vector<UIElement>& elements() const { return elements_; }
    const std::vector<UILayerRange>& layers() const { return layers_; }
    // True when a listed element covers the screen: what is drawn before the UI (the world,
    // the layers beneath) cannot show, and Draw starts at the last such element.
    bool coversScreen() const { return covered_; }
    // The index of the first element Draw draws.
    size_t firstDrawn() const { return firstDrawn_; }

    // The top-most raycast target under a screen point; nullptr when the pointer is over no UI.
    GameObject* Raycast(Vec2 screenPoint) const;
    // Draws the listed graphics, pushing and popping the masks' clips.
    void Draw(Renderer& renderer) const;

private:
    struct Walk {
        Mat4 worldToScreen;
        float opacity;
        PixelRect clip;
        bool clipped;
        bool raycast;
        int layer = -1;
        float layerOpacity = 1.0f;
    };
    void Visit(GameObject& object, Walk walk);
    // Elements [from, to); translucent groups among them as layers unless `inLayer`.
    void DrawRange(Renderer& renderer, size_t from, size_t to, bool inLayer) const;

    std::vector<UIElement> elements_;
    std::vector<UILayerRange> layers_;
    size_t firstDrawn_ = 0;
    bool covered_ = false;
    // The raycast targets' bounds and element indices, packed for the pointer's scan.
    std::vector<PixelRect> hitBounds_;
    std::vector<int> hitIndex_;
    static constexpr int64_t kNever = INT64_MIN / 2;
    int64_t builtFrame_ = kNever;
};

} // namespace engine
