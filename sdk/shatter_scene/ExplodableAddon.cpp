#include "sdk/shatter_scene/ExplodableAddon.h"

namespace shatter {

void ExplodableAddon::NotifyAddons(const engine::GameObject& piece,
                                   const std::vector<engine::Ref<engine::GameObject>>& fragments) {
    // A hook may add or remove components: walk a copy.
    for (auto& addon : piece.GetComponents<ExplodableAddon>())
        if (addon && addon->enabled()) addon->OnFragmentsGenerated(fragments);
}

} // namespace shatter
