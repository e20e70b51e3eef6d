#pragma once
#include <memory>

#include "engine/bundle/Bundle.h"

namespace resmgr {

// A bundle the loader has opened. Bundles stay open for the life of the process; the count only
// tells how many assets have been read from it by name.
struct AssetBundleInfo {
    std::shared_ptr<engine::Bundle> m_AssetBundle;
    int m_ReferencedCount = 0;
};

} // namespace resmgr
