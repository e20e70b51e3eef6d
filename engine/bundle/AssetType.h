#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// What a caller expects an asset to be. Inside a bundle the type is told only by the
// extension of the asset's name.
enum class AssetType {
    Any,       // every extension
    Texture,   // png
    AudioClip, // ogg, wav
    Text,      // txt
    Template,  // prefab
    DataAsset, // asset
    Material,  // mat
};

class AssetTypes {
public:
    // Extensions (lower case, without the dot) that hold this type; empty for Any.
    static const std::vector<std::string>& Extensions(AssetType type);
    // The type of an asset name by its extension (any case); Any when no type claims it.
    static AssetType FromName(std::string_view name);
    // True when the name's extension is one of the type's (always true for Any).
    static bool Matches(std::string_view name, AssetType type);
    static const char* Name(AssetType type);
};

} // namespace engine
