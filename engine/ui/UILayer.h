#pragma once
#include "engine/render/DrawLayer.h"

namespace engine {

// Draws every root canvas over the world. Prepare lays the UI out (the event system routes the
// next frame's presses against this picture); an opaque graphic over the whole screen covers
// what lies beneath.
class UILayer : public DrawLayer {
public:
    int drawOrder() const override { return 1000; }
    void Prepare() override;
    bool coversScreen() const override;
    void Draw(Renderer& renderer) override;
};

} // namespace engine
