#pragma once
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/SerializeContext.h"

namespace engine {

// Turns the JSON of an object tree into detached scene objects and back. Errors go to the
// context; a caller throws away a tree whose context is not ok().
class ObjectBuilder {
public:
    // Far deeper than real content; every step down costs stack in the builder and in the
    // engine's own walks over the tree.
    static constexpr int kMaxDepth = 200;

    explicit ObjectBuilder(SerializeContext& ctx) : ctx_(ctx) {}

    // A detached tree (no lifecycle calls yet); null when the node itself is unusable or its
    // children nest deeper than kMaxDepth.
    std::shared_ptr<GameObject> Build(const nlohmann::json& node, const std::string& where = "");
    nlohmann::json Write(GameObject& object);

private:
    std::shared_ptr<GameObject> Build(const nlohmann::json& node, const std::string& where, int depth);
    bool ReadHeader(const nlohmann::json& node, GameObject& go, const std::string& where);
    void ReadComponents(const nlohmann::json& list, GameObject& go, const std::string& where);

    SerializeContext& ctx_;
};

} // namespace engine
