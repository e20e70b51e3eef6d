#pragma once
#include <memory>
#include <string>
#include <type_traits>
#include <nlohmann/json.hpp>

#include "engine/core/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SerializeContext.h"

namespace engine {

template <class T> struct IsRef : std::false_type {};
template <class T> struct IsRef<Ref<T>> : std::true_type { using Target = T; };
template <class T> struct IsAssetPtr : std::false_type {};
template <class T> struct IsAssetPtr<std::shared_ptr<T>> : std::is_base_of<Asset, T> { using Target = T; };

// Walks a component's serialized fields in one direction: from JSON into the fields (reading a
// template) or from the fields into JSON (copying an object). A component lists its fields once,
// in Reflect(), and both directions follow from that. A field missing from the JSON keeps its
// value; a field of the wrong type is an error that names the file, the component and the field.
class FieldVisitor {
public:
    enum class Mode { Read, Write };

    FieldVisitor(Mode mode, nlohmann::json& data, SerializeContext& ctx, std::string owner)
        : mode_(mode), data_(data), ctx_(ctx), owner_(std::move(owner)) {}

    bool reading() const { return mode_ == Mode::Read; }
    SerializeContext& context() { return ctx_; }

    template <class T>
    void operator()(const char* name, T& value) {
        if (reading()) {
            if (!data_.is_object() || !data_.contains(name)) return;
            Read(name, data_[name], value);
        } else {
            Write(data_[name], value);
        }
    }

private:
    template <class T>
    void Read(const char* name, const nlohmann::json& j, T& value) {
        if constexpr (IsRef<T>::value) {
            ReadRef<typename IsRef<T>::Target>(name, j, value);
        } else if constexpr (IsAssetPtr<T>::value) {
            ReadAsset<typename IsAssetPtr<T>::Target>(name, j, value);
        } else {
            try {
                value = j.get<T>();
            } catch (const std::exception& e) {
                ctx_.Fail(owner_ + "." + name, std::string("wrong type: ") + e.what());
            }
        }
    }

    template <class T>
    void Write(nlohmann::json& j, const T& value) {
        if constexpr (IsRef<T>::value) {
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
    void ReadAsset(const char* name, const nlohmann::json& j, std::shared_ptr<T>& value) {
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

    template <class T>
    void ReadRef(const char* name, const nlohmann::json& j, Ref<T>& value) {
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
    nlohmann::json& data_;
    SerializeContext& ctx_;
    std::string owner_;
};

} // namespace engine
