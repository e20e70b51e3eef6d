#pragma once
#include <memory>
#include <string>
#include <type_traits>
#include <nlohmann/json.hpp>

#include "engine/core/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SerializeContext.h"

namespace engine {

template <class T> struct IsRef : std::false_type {};
template <class T> struct IsRef<Ref<T>> : std::true_type { using Target = T; };
template <class T> struct IsAssetPtr : std::false_type {};
template <class T> struct IsAssetPtr<std::shared_ptr<T>> : std::is_base_of<Asset, T> { using Target = T; };
template <class T> struct IsVector : std::false_type {};
template <class T> struct IsVector<std::vector<T>> : std::true_type {};

class FieldVisitor;
// A record (a table row, a chapter's object record) lists its fields in Reflect like a component.
template <class T>
concept ReflectedRecord = requires(T& t, FieldVisitor& v) {
    t.Reflect(v);
};
template <class T> constexpr bool IsRecordList = false;
template <class T> constexpr bool IsRecordList<std::vector<T>> = ReflectedRecord<T>;

// Walks a component's serialized fields in one direction: from JSON into the fields (reading a
// template) or from the fields into JSON (copying an object). A component lists its fields once,
// in Reflect(), and both directions follow from that. A field missing from the JSON keeps its
// value; a field of the wrong type is an error that names the file, the component and the field.
// A number that does not fit its field (a fraction or 1e30 for an int, 1e300 for a float) is
// logged with the field's name and the field keeps its value.
class FieldVisitor {
public:
    enum class Mode { Read, Write };

    FieldVisitor(Mode mode, nlohmann::json& data, SerializeContext& ctx, std::string owner)
        : mode_(mode), in_(&data), out_(&data), ctx_(ctx), owner_(std::move(owner)) {}
    // Reads only: the fields are read where they are, nothing is copied.
    FieldVisitor(const nlohmann::json& data, SerializeContext& ctx, std::string owner)
        : mode_(Mode::Read), in_(&data), ctx_(ctx), owner_(std::move(owner)) {}

    bool reading() const { return mode_ == Mode::Read; }
    SerializeContext& context() { return ctx_; }

    template <class T>
    void operator()(const char* name, T& value) {
        if (reading()) {
            if (const nlohmann::json* j = Find(name)) Read(name, *j, value);
        } else {
            Write((*out_)[name], value);
        }
    }

    // Reading: the field's JSON as it stands, or null when absent.
    const nlohmann::json* Find(const char* name) const {
        if (!in_->is_object()) return nullptr;
        auto it = in_->find(name);
        return it == in_->end() ? nullptr : &*it;
    }

private:
    template <class T> void Read(const std::string& name, const nlohmann::json& j, T& value) {
        if constexpr (IsRef<T>::value) {
            ReadRef<typename IsRef<T>::Target>(name, j, value);
        } else if constexpr (IsAssetPtr<T>::value) {
            ReadAsset<typename IsAssetPtr<T>::Target>(name, j, value);
        } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
            ReadNumber(name, j, value, Json::ToInt<T>(j));
        } else if constexpr (std::is_same_v<T, float>) {
            ReadNumber(name, j, value, Json::ToFloat(j));
        } else if constexpr (ReflectedRecord<T>) {
            if (!j.is_object()) return ctx_.Fail(owner_ + "." + name, "a record is a JSON object");
            FieldVisitor inner(j, ctx_, owner_ + "." + name);
            value.Reflect(inner);
        } else if constexpr (IsVector<T>::value && !std::is_same_v<T, std::vector<bool>>) {
            if (!j.is_array()) return ctx_.Fail(owner_ + "." + name, "wrong type: must be an array");
            T list(j.size());
            for (size_t i = 0; i < list.size(); ++i)
                Read(name + "[" + std::to_string(i) + "]", j[i], list[i]);
            value = std::move(list);
        } else {
            try {
                value = j.get<T>();
            } catch (const std::exception& e) {
                ctx_.Fail(owner_ + "." + name, std::string("wrong type: ") + e.what());
            }
        }
    }

    template <class T>
    void ReadNumber(const std::string& name, const nlohmann::json& j, T& value, std::optional<T> read) {
        if (read) {
            value = *read;
        } else if (!j.is_number()) {
            ctx_.Fail(owner_ + "." + name, "wrong type: must be a number");
        } else {
            Log::Error(ctx_.source() + ": " + owner_ + "." + name + ": " + j.dump() + " does not fit a" +
                       (std::is_integral_v<T> ? "n integer field" : " float field") + ", kept " +
                       std::to_string(value));
        }
    }

    template <class T> void Write(nlohmann::json& j, T& value) {
        if constexpr (ReflectedRecord<T>) {
            j = nlohmann::json::object();
            FieldVisitor inner(Mode::Write, j, ctx_, owner_);
            value.Reflect(inner);
        } else if constexpr (IsRecordList<T>) {
            j = nlohmann::json::array();
            for (auto& element : value)
                Write(j.emplace_back(), element);
        } else if constexpr (IsRef<T>::value) {
            if (!value) j = nullptr;
            else j = ctx_.PathOf(value.Get());
        } else if constexpr (IsAssetPtr<T>::value) {
            if (!value) j = nullptr;
            else {
                ctx_.AddAsset(value->key(), value);
                j = value->key();
            }
        } else {
            j = value;
        }
    }

    template <class T>
    void ReadAsset(const std::string& name, const nlohmann::json& j, std::shared_ptr<T>& value) {
        if (j.is_null()) {
            value.reset();
            return;
        }
        if (!j.is_string()) {
            ctx_.Fail(owner_ + "." + name, "an asset is named by a string");
            return;
        }
        auto asset = std::dynamic_pointer_cast<T>(ctx_.FindAsset(j.get<std::string>(), typeid(T)));
        if (!asset) {
            ctx_.Fail(owner_ + "." + name, "asset not found: " + j.get<std::string>());
            return;
        }
        value = asset;
    }

    template <class T> void ReadRef(const std::string& name, const nlohmann::json& j, Ref<T>& value) {
        if (j.is_null()) {
            value.Reset();
            return;
        }
        if (!j.is_string()) {
            ctx_.Fail(owner_ + "." + name, "a reference is a path string");
            return;
        }
        std::string path = j.get<std::string>();
        std::string where = owner_ + "." + name;
        Ref<T>* slot = &value;
        SerializeContext* ctx = &ctx_;
        // Targets may not exist yet; the builder runs this once the whole tree is there.
        ctx_.Defer([slot, ctx, path, where] {
            bool found = false;
            Ref<Object> target = ctx->ResolveObject(path, found);
            if (!found) {
                ctx->Fail(where, "no object at path '" + path + "'");
                return;
            }
            if constexpr (std::is_base_of_v<Component, T> || std::is_same_v<T, Component>) {
                if (auto go = target.As<GameObject>()) {
                    *slot = go->template GetComponent<T>();
                    if (!*slot) ctx->Fail(where, "object '" + path + "' has no " + typeid(T).name());
                    return;
                }
            }
            *slot = target.As<T>();
            if (!*slot) ctx->Fail(where, "object at '" + path + "' has the wrong type");
        });
    }

    Mode mode_;
    const nlohmann::json* in_;
    nlohmann::json* out_ = nullptr;
    SerializeContext& ctx_;
    std::string owner_;
};

} // namespace engine
