/*
 * Forwards each drawing step to the shared UIGraph; Prepare rebuilds the list the other two read.
 */
#include "engine/ui/UILayer.h"

#include "engine/ui/UIGraph.h"

namespace engine {

void UILayer::Prepare() {
    UIGraph::Shared().Rebuild();
}

bool UILayer::coversScreen() const {
    return UIGraph::Shared().coversScreen();
}

void UILayer::Draw(Renderer& renderer) {
    UIGraph::Shared().Draw(renderer);
}

} // namespace engine
