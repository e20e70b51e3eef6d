/*
 * Turns JSON text into a data asset: Parse reads "$type", asks the factory registered under that
 * name for an empty asset and lets its Reflect fill the fields. A type must therefore be added
 * before text naming it is parsed.
 */
#include "engine/serialize/DataAsset.h"

#include <map>
#include <utility>

#include "engine/core/Json.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
std::map<std::string, std::function<std::shared_ptr<DataAsset>()>>& Factories() {
    static std::map<std::string, std::function<std::shared_ptr<DataAsset>()>> factories;
    return factories;
}
} // namespace

void DataAsset::Add(const std::string& type, std::function<std::shared_ptr<DataAsset>()> factory) {
    // A second factory for the same type is ignored; the first stays.
    Factories().emplace(type, std::move(factory));
}

std::shared_ptr<DataAsset> DataAsset::Parse(const std::string& text, const std::string& source) {
    nlohmann::json data = Json::Parse(text, source);
    // nlohmann::json marks text that failed to parse as discarded; valid JSON such as an array or
    // a number is refused here too.
    if (data.is_discarded() || !data.is_object()) {
        Log::Error(source + ": a data asset is a JSON object");
        return nullptr;
    }
    auto type = data.find("$type");
    if (type == data.end() || !type->is_string()) {
        Log::Error(source + ": data asset without a \"$type\"");
        return nullptr;
    }
    auto factory = Factories().find(type->get<std::string>());
    if (factory == Factories().end()) {
        Log::Error(source + ": unknown data asset type '" + type->get<std::string>() + "'");
        return nullptr;
    }
    auto asset = factory->second();
    SerializeContext ctx(source);
    FieldVisitor v(std::as_const(data), ctx, type->get<std::string>());
    asset->Reflect(v);
    // Checked only after Reflect has gone through the fields. An asset with a bad field is dropped
    // whole, never returned partly filled.
    return ctx.ok() ? asset : nullptr;
}

void DataAsset::WrongType(const std::string& source, const char* found, const char* wanted) {
    Log::Error(source + ": is a " + found + ", not a " + wanted);
}

} // namespace engine
