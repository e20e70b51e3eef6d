#pragma once
#include <memory>
#include <optional>
#include <string>

#include "engine/io/FileIO.h"
#include "engine/io/Paths.h"
#include "engine/serialize/DataAsset.h"

namespace resmgr {

// Reads a data asset of the built-in resources ("<resources folder>/<name>.asset"); null when
// it is missing or not a T (the parse logs why).
template <class T>
std::shared_ptr<T> LoadBuiltinAsset(const std::string& name) {
    std::string path = engine::Paths::ResourcesFolder() + "/" + name + ".asset";
    auto text = engine::FileIO::ReadAllText(path);
    if (!text) return nullptr;
    engine::DataAsset::Register<T>();
    return engine::DataAsset::ParseAs<T>(*text, path);
}

} // namespace resmgr
