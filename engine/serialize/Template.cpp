/*
 * Turns JSON text into a Template asset: Parse reads the text and leaves the object check and the
 * filling of the asset to FromJson.
 */
#include "engine/serialize/Template.h"

#include "engine/core/Json.h"
#include "engine/core/Log.h"

namespace engine {

std::shared_ptr<Template> Template::Parse(const std::string& text, const std::string& source) {
    nlohmann::json data = Json::Parse(text, source);
    if (data.is_discarded()) return nullptr;
    return FromJson(std::move(data), source);
}

std::shared_ptr<Template> Template::FromJson(nlohmann::json data, const std::string& source) {
    if (!data.is_object()) {
        Log::Error(source + ": a template is a JSON object");
        return nullptr;
    }
    auto t = std::make_shared<Template>();
    t->data_ = std::move(data);
    t->source_ = source;
    // Looks in data_ because data has been moved from; a missing name or one such as 5 falls back
    // to the source.
    auto name = t->data_.find("name");
    t->setName(name != t->data_.end() && name->is_string() ? name->get<std::string>() : source);
    return t;
}

} // namespace engine
