#pragma once
#include <string>

#include "src/resmgr/ResType.h"

namespace resmgr {

// How templates (and materials) name the loader's resources: "<kind folder>/<resource name>",
// the kind's folder name (ResTypeName) followed by the resource name of the name-mapping file:
//   "image/ball/ball1"    → ERT_Image "ball/ball1"  (a Texture field gets the texture, a Sprite
//                           field a sprite of the whole texture, pivot centre, 100 px per unit)
//   "sound/bomb"          → ERT_Sound "bomb"        (an AudioClip)
//   "3dpref/RotaterMat"   → ERT_3DPref "RotaterMat" (a Material or effect data)
//   "assets/pymater/ice"  → ERT_Assets "pymater/ice" (a physics material or other data asset)
// Templates cannot name templates (kinds "loader" and "prefabs"): instances are made by the game.
// The key is also the loaded asset's engine::Asset::key().
struct ResAssetKey {
    enResType ert = ERT_MAX;
    std::string szName;

    // False for a text that is not "<kind>/<name>" with a known kind and a non-empty name.
    static bool Parse(const std::string& key, ResAssetKey& out);
    static std::string Make(int ert, const std::string& szName);
    // True for the kinds a template may name.
    static bool IsNameable(int ert);
};

} // namespace resmgr
