#pragma once

namespace engine {

class Renderer;

// Something drawn over (or under) the world each frame: UI canvases, debug overlays. Layers are
// drawn in ascending drawOrder(); the world itself is the layer of order 0 and comes first among
// equal orders, so layers of order ≥ 0 cover it and negative ones lie beneath. Layers of equal
// order draw in the order they were added. Draw gets the frame's Renderer, already cleared and
// with no clip pushed; a layer must pop every clip it pushes.
//
// Each frame every layer is prepared first, then drawn. A layer whose coversScreen() is true
// after Prepare paints every pixel with full alpha: the layers beneath it (the world among them)
// are not drawn that frame, only their drawing is skipped.
class DrawLayer {
public:
    virtual ~DrawLayer() = default;
    virtual int drawOrder() const { return 100; }
    virtual void Prepare() {}
    virtual bool coversScreen() const { return false; }
    virtual void Draw(Renderer& renderer) = 0;
};

} // namespace engine
