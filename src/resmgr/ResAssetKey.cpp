/*
 * Converts between key text and a pair of resource kind and name, using the folder names of
 * ResTypeName in both directions.
 */
#include "src/resmgr/ResAssetKey.h"

namespace resmgr {

bool ResAssetKey::Parse(const std::string& key, ResAssetKey& out) {
    size_t slash = key.find('/');
    // Only the first slash divides, so the name may contain more. "ball1", "/ball1" and "image/"
    // are all refused, and out stays as it was.
    if (slash == std::string::npos || slash == 0 || slash + 1 >= key.size()) return false;
    std::string kind = key.substr(0, slash);
    for (int i = 0; i < ERT_MAX; ++i) {
        if (ResTypeName::name(i) != kind) continue;
        out.ert = static_cast<enResType>(i);
        out.szName = key.substr(slash + 1);
        return true;
    }
    return false;
}

std::string ResAssetKey::Make(int ert, const std::string& szName) {
    // An unknown kind has no folder name, so the bare name comes back, which need not parse again.
    if (ert < 0 || ert >= ERT_MAX) return szName;
    return ResTypeName::name(ert) + "/" + szName;
}

bool ResAssetKey::IsNameable(int ert) {
    return ert != ERT_Loader && ert != ERT_Prefabs && ert >= 0 && ert < ERT_MAX;
}

} // namespace resmgr
