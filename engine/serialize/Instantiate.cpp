/*
 * Builds live object trees from templates and from other live objects along one path: JSON goes
 * through ObjectBuilder into a detached tree, which is attached only if no error occurred. Copying
 * a live object first writes it to JSON, then builds from that.
 */
#include "engine/serialize/Instantiate.h"

#include "engine/core/Application.h"
#include "engine/serialize/ObjectBuilder.h"

namespace engine {
namespace {
std::shared_ptr<GameObject> BuildChecked(const nlohmann::json& data, SerializeContext& ctx) {
    ObjectBuilder builder(ctx);
    auto root = builder.Build(data);
    if (!root) return nullptr;
    ctx.SetRoot(root.get());
    // Runs after the whole tree is built and its root set, so work put off while reading can refer
    // to objects that were built later.
    ctx.RunDeferred();
    return ctx.ok() ? root : nullptr;
}

Ref<GameObject> Attach(const std::shared_ptr<GameObject>& root, Transform* parent) {
    // A failed build arrives as null and leaves parent and scene untouched.
    if (!root) return {};
    if (parent) root->SetParent(parent->gameObject(), false);
    else Application::Current().activeScene().AddRoot(root);
    return Ref<GameObject>(root);
}
} // namespace

std::shared_ptr<GameObject> BuildFromTemplate(const Template& source) {
    SerializeContext ctx(source.source());
    for (auto& [key, asset] : source.assets()) ctx.AddAsset(key, asset);
    ctx.SetResolver(source.resolver());
    return BuildChecked(source.data(), ctx);
}

Ref<GameObject> Instantiate(const Template& source, Transform* parent) {
    return Attach(BuildFromTemplate(source), parent);
}

Ref<GameObject> Instantiate(GameObject& original, Transform* parent) {
    SerializeContext ctx("copy of '" + original.name() + "'");
    // While writing, the root is the original; BuildChecked then sets the copy as root of the same
    // context. References inside the tree are thus written against one and resolved against the
    // other.
    ctx.SetRoot(&original);
    nlohmann::json data = ObjectBuilder(ctx).Write(original);
    return Attach(BuildChecked(data, ctx), parent);
}

} // namespace engine
