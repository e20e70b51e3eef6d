/*
 * Keeps one process-wide table of motion hooks by type name, through which level objects load,
 * save and attach motions without knowing their classes. A name without an entry, or an entry
 * without the wanted hook, is passed over silently.
 */
#include "src/level/BaseMotion.h"

#include <map>

#include "engine/core/GameObject.h"
#include "src/level/BaseObject.h"

namespace {
// Function-local, so the table exists even for a Register made during static initialisation.
std::map<std::string, BaseMotion::Hooks>& Registry() {
    static std::map<std::string, BaseMotion::Hooks> hooks;
    return hooks;
}
} // namespace

void BaseMotion::Register(const std::string& szName, Hooks hooks) {
    Registry()[szName] = std::move(hooks);
}

const BaseMotion::Hooks* BaseMotion::Find(const std::string& szName) {
    auto it = Registry().find(szName);
    // Map entries do not move, so the pointer outlives later registrations.
    return it == Registry().end() ? nullptr : &it->second;
}

void BaseMotion::RunLoad(const std::string& szName, BaseObject& obj) {
    if (auto* h = Find(szName); h && h->Load) h->Load(obj);
}

void BaseMotion::RunSave(const std::string& szName, BaseObject& obj) {
    if (auto* h = Find(szName); h && h->Save) h->Save(obj);
}

void BaseMotion::RunAttach(const std::string& szName, BaseObject& obj, engine::Transform* tsParent) {
    if (auto* h = Find(szName); h && h->AttachObj) h->AttachObj(obj, tsParent);
}

BaseMotion* BaseMotion::Of(const BaseObject& obj, const std::string& szName) {
    if (!obj.gameObject()) return nullptr;
    return obj.gameObject()->GetComponentWhere<BaseMotion>([&](const BaseMotion& m) { return szName == m.TypeName(); }).Get();
}
