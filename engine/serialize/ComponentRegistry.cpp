/*
 * Keeps one table from type name to factory, filled by Add at start-up and read by the other
 * methods. The table is a function-local static, so it is built on first use, even if that happens
 * during static initialisation.
 */
#include "engine/serialize/ComponentRegistry.h"

namespace engine {
namespace {
// The flag is stored so that IsTransform can answer without creating a component.
struct Entry {
    ComponentRegistry::Factory factory;
    bool isTransform = false;
};
std::map<std::string, Entry>& Table() {
    static std::map<std::string, Entry> table;
    return table;
}
} // namespace

void ComponentRegistry::Add(const std::string& name, Factory factory, bool isTransform) {
    // emplace does nothing when the name is already there.
    Table().emplace(name, Entry{std::move(factory), isTransform});
}

std::shared_ptr<Component> ComponentRegistry::Create(const std::string& name) {
    auto it = Table().find(name);
    return it == Table().end() ? nullptr : it->second.factory();
}

bool ComponentRegistry::Has(const std::string& name) { return Table().count(name) > 0; }

bool ComponentRegistry::IsTransform(const std::string& name) {
    auto it = Table().find(name);
    return it != Table().end() && it->second.isTransform;
}

std::vector<std::string> ComponentRegistry::Names() {
    std::vector<std::string> out;
    // std::map iterates in key order, so the names come out sorted.
    for (auto& [name, entry] : Table()) out.push_back(name);
    return out;
}

} // namespace engine
