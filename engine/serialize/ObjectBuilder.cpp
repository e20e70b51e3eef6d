/*
 * Converts object trees to JSON and back, leaving the fields of transforms and components to their
 * Reflect methods. Build works down from an object's name and transform through its header and
 * components to its children; Write produces the same layout, so its output can go back into
 * Build. Errors are reported to ctx_, and reading often continues so that one pass finds several.
 * A non-null result can therefore be incomplete, and the caller must check ctx_.ok() before using
 * it.
 */
#include "engine/serialize/ObjectBuilder.h"

#include "engine/core/FieldVisitor.h"
#include "engine/serialize/ComponentRegistry.h"

namespace engine {
namespace {
const char* kRectType = "RectTransform";

// A missing key counts as success and leaves `out` at the default the caller put there. A value of
// the wrong type returns false, also without touching `out`. `check` is the json test to apply,
// such as is_string.
template <class T>
bool ReadTyped(const nlohmann::json& node, const char* key, T& out, bool (nlohmann::json::*check)() const) {
    auto it = node.find(key);
    if (it == node.end()) return true;
    if (!((*it).*check)()) return false;
    out = it->get<T>();
    return true;
}

// Null means the key is absent; a key holding JSON null still gives a pointer. The pointer leads
// into `node` and is valid only as long as that is unchanged.
const nlohmann::json* Member(const nlohmann::json& node, const char* key) {
    auto it = node.find(key);
    return it == node.end() ? nullptr : &*it;
}
} // namespace

std::shared_ptr<GameObject> ObjectBuilder::Build(const nlohmann::json& node, const std::string& where) {
    return Build(node, where, 0);
}

std::shared_ptr<GameObject> ObjectBuilder::Build(const nlohmann::json& node, const std::string& where,
                                                 int depth) {
    // The root has depth 0 and each child one more, so depth kMaxDepth itself is still accepted.
    // The limit bounds the recursion on deeply nested input.
    if (depth > kMaxDepth) {
        ctx_.Fail(where, "objects nested deeper than " + std::to_string(kMaxDepth) + " levels");
        return nullptr;
    }
    if (!node.is_object()) {
        ctx_.Fail(where.empty() ? "object" : where, "an object is a JSON object");
        return nullptr;
    }
    std::string name = "GameObject";
    if (!ReadTyped(node, "name", name, &nlohmann::json::is_string)) {
        ctx_.Fail(where + "name", "must be a string");
        return nullptr;
    }
    // This is the path used in errors: a "Ball" under "Board" has where = "Board/" and here =
    // "Board/Ball", so a fault in its tag is reported at "Board/Ball.tag".
    std::string here = where + name;

    std::shared_ptr<Transform> transform;
    const nlohmann::json* rect = Member(node, "rect");
    // When both keys are present, "rect" wins and "transform" is not read.
    const char* transformKey = rect ? "rect" : "transform";
    if (rect) {
        // The RectTransform must exist before the object, which is given its transform on
        // creation. Without "rect" the pointer stays null.
        transform = std::dynamic_pointer_cast<Transform>(ComponentRegistry::Create(kRectType));
        if (!transform) {
            ctx_.Fail(here + ".rect", "RectTransform is not registered");
            return nullptr;
        }
    }
    auto go = GameObject::CreateDetached(name, transform);
    if (const nlohmann::json* data = rect ? rect : Member(node, "transform")) {
        if (!data->is_object()) ctx_.Fail(here + "." + transformKey, "must be an object");
        FieldVisitor v(*data, ctx_, here + "." + transformKey);
        go->transform().Reflect(v);
    }
    // A bad tag or active flag ends this object early: its components and children are not read,
    // but the object is still returned.
    if (!ReadHeader(node, *go, here)) return go;
    if (const nlohmann::json* list = Member(node, "components")) ReadComponents(*list, *go, here);
    if (const nlohmann::json* kids = Member(node, "children")) {
        if (!kids->is_array()) {
            ctx_.Fail(here + ".children", "must be an array");
            return go;
        }
        // A child that fails to build is skipped and its siblings are still read, so their errors
        // show up in the same run.
        for (const auto& kid : *kids)
            if (auto child = Build(kid, here + "/", depth + 1)) child->SetParent(go.get(), false);
    }
    return go;
}

// Both values are read into locals before either is set, so on failure the object keeps its old
// tag and active state.
bool ObjectBuilder::ReadHeader(const nlohmann::json& node, GameObject& go, const std::string& here) {
    std::string tag = go.tag();
    bool active = true;
    if (!ReadTyped(node, "tag", tag, &nlohmann::json::is_string)) {
        ctx_.Fail(here + ".tag", "must be a string");
        return false;
    }
    if (!ReadTyped(node, "active", active, &nlohmann::json::is_boolean)) {
        ctx_.Fail(here + ".active", "must be true or false");
        return false;
    }
    go.setTag(tag);
    go.SetActiveDetached(active);
    return true;
}

void ObjectBuilder::ReadComponents(const nlohmann::json& list, GameObject& go, const std::string& here) {
    if (!list.is_array()) {
        ctx_.Fail(here + ".components", "must be an array");
        return;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& entry = list[i];
        // The index counts from 0: the third entry of "Ball" is "Ball.components[2]". It
        // identifies entries whose type is missing or unknown.
        std::string where = here + ".components[" + std::to_string(i) + "]";
        // Entries that are not objects, such as a bare string, end up in the same error as those
        // without a type.
        const nlohmann::json* typeName = entry.is_object() ? Member(entry, "type") : nullptr;
        if (!typeName || !typeName->is_string()) {
            ctx_.Fail(where, "a component is an object with a string \"type\"");
            continue;
        }
        const std::string& type = typeName->get_ref<const std::string&>();
        auto c = ComponentRegistry::Create(type);
        if (!c) {
            ctx_.Fail(where, "unknown component type '" + type + "'");
            continue;
        }
        // The component joins its object before its fields are read, so it already has an owner
        // when Reflect runs.
        go.AddComponentInstance(c);
        // From here on errors use the type instead of the index, as in "Ball.SpriteRenderer".
        FieldVisitor v(entry, ctx_, here + "." + type);
        c->Reflect(v);
    }
}

// Takes a non-const object because Reflect serves both reading and writing; in Write mode the
// visitor fills the JSON.
nlohmann::json ObjectBuilder::Write(GameObject& go) {
    nlohmann::json node = {{"name", go.name()}, {"tag", go.tag()}, {"active", go.activeSelf()}};
    // Any transform type other than "Transform" is written under "rect", which Build turns into a
    // RectTransform.
    bool rect = std::string(go.transform().TypeName()) != "Transform";
    nlohmann::json& t = node[rect ? "rect" : "transform"];
    // Makes the key an object even if Reflect writes no field, since Build rejects anything else
    // there.
    t = nlohmann::json::object();
    FieldVisitor tv(FieldVisitor::Mode::Write, t, ctx_, go.name());
    go.transform().Reflect(tv);
    nlohmann::json comps = nlohmann::json::array();
    for (auto& c : go.components()) {
        // The transform has been written above under its own key; listing it again would make
        // Build add a second one. Destroyed components are left out of the copy.
        if (c.get() == &go.transform() || c->IsDestroyed()) continue;
        // Fields are written beside "type" in the same flat object, which is the form
        // ReadComponents expects.
        nlohmann::json entry = {{"type", c->TypeName()}};
        FieldVisitor v(FieldVisitor::Mode::Write, entry, ctx_, go.name());
        c->Reflect(v);
        comps.push_back(std::move(entry));
    }
    node["components"] = std::move(comps);
    // Children are written recursively in their present order, destroyed ones left out. An object
    // without children gets an empty array, which Build accepts.
    nlohmann::json kids = nlohmann::json::array();
    for (auto& child : go.children())
        if (!child->IsDestroyed()) kids.push_back(Write(*child));
    node["children"] = std::move(kids);
    return node;
}

} // namespace engine
