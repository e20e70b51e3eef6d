#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Asset.h"
#include "engine/core/FieldVisitor.h"

namespace engine {

// A data asset: a record stored as JSON {"$type": "<class name>", …fields by name}. Its fields
// are listed once in Reflect, like a component's.
class DataAsset : public Asset {
public:
    const char* TypeName() const override { return "DataAsset"; }
    virtual void Reflect(FieldVisitor& v) = 0;

    template <class T>
    static void Register() {
        Add(T::kTypeName, [] { return std::make_shared<T>(); });
    }
    static void Add(const std::string& type, std::function<std::shared_ptr<DataAsset>()> factory);

    // Null, with an error naming `source`, when the text is not JSON, has no known "$type", or a
    // field has the wrong type.
    static std::shared_ptr<DataAsset> Parse(const std::string& text, const std::string& source);

    // The asset as T, or null with an error naming `source` when it is some other type.
    template <class T>
    static std::shared_ptr<T> ParseAs(const std::string& text, const std::string& source) {
        auto asset = Parse(text, source);
        auto typed = std::dynamic_pointer_cast<T>(asset);
        if (asset && !typed) WrongType(source, asset->TypeName(), T::kTypeName);
        return typed;
    }

private:
    static void WrongType(const std::string& source, const char* found, const char* wanted);
};

} // namespace engine
