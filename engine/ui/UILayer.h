#pragma once
#include "engine/render/DrawLayer.h"

namespace engine {

// Draws every root canvas over the world (lays the UI out first; the event system routes the
// next frame's presses against this picture).
class UILayer : public DrawLayer {
public:
    int drawOrder() const override { return 1000; }
    void Draw(Renderer& renderer) override;
};

} // namespace engine
