/*
 * Links asset types to file extensions in both directions. Extensions holds the table, and
 * FromName and Matches both search it with the lower-cased extension of a name. A new type needs a
 * case in Extensions and in Name, and a place in FromName's list.
 */
#include "engine/bundle/AssetType.h"

#include "engine/bundle/AssetPath.h"

namespace engine {

const std::vector<std::string>& AssetTypes::Extensions(AssetType type) {
    // Static, because callers get references that must outlive the call.
    static const std::vector<std::string> none;
    static const std::vector<std::string> texture{"png"};
    static const std::vector<std::string> audio{"ogg", "wav"};
    static const std::vector<std::string> text{"txt"};
    static const std::vector<std::string> templ{"prefab"};
    static const std::vector<std::string> data{"asset"};
    static const std::vector<std::string> material{"mat"};
    switch (type) {
    case AssetType::Any: return none;
    case AssetType::Texture: return texture;
    case AssetType::AudioClip: return audio;
    case AssetType::Text: return text;
    case AssetType::Template: return templ;
    case AssetType::DataAsset: return data;
    case AssetType::Material: return material;
    }
    return none;
}

AssetType AssetTypes::FromName(std::string_view name) {
    const std::string ext = AssetPath::Lower(AssetPath::Extension(name));
    if (ext.empty()) return AssetType::Any;
    // The first type in this list that claims the extension wins; no extension is in two lists
    // now.
    for (AssetType t : {AssetType::Texture, AssetType::AudioClip, AssetType::Text, AssetType::Template,
                        AssetType::DataAsset, AssetType::Material}) {
        for (const std::string& e : Extensions(t))
            if (e == ext) return t;
    }
    return AssetType::Any;
}

bool AssetTypes::Matches(std::string_view name, AssetType type) {
    if (type == AssetType::Any) return true;
    // A name without an extension gives "", which is in no list, so it matches Any alone.
    const std::string ext = AssetPath::Lower(AssetPath::Extension(name));
    for (const std::string& e : Extensions(type))
        if (e == ext) return true;
    return false;
}

const char* AssetTypes::Name(AssetType type) {
    switch (type) {
    case AssetType::Any: return "any";
    case AssetType::Texture: return "texture";
    case AssetType::AudioClip: return "audio clip";
    case AssetType::Text: return "text";
    case AssetType::Template: return "template";
    case AssetType::DataAsset: return "data asset";
    case AssetType::Material: return "material";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

} // namespace engine
