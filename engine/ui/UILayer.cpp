#include "engine/ui/UILayer.h"

#include "engine/ui/UIGraph.h"

namespace engine {

void UILayer::Draw(Renderer& renderer) {
    UIGraph& graph = UIGraph::Shared();
    graph.Rebuild();
    graph.Draw(renderer);
}

} // namespace engine
