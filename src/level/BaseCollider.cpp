/*
 * Holds what the collider builders share: storing the type, reaching the object and reading point
 * lists; it builds no collider itself.
 */
#include "src/level/BaseCollider.h"

#include "src/level/BaseObject.h"
#include "src/level_records/ParamMap.h"

void BaseCollider::Save() {
    _obj->AddVal("colltype", _type);
}

engine::Ref<engine::Collider2D> BaseCollider::Create(const resmgr::colliderCfg& /*cfg*/, bool /*bIsUpdate*/) {
    return {};
}

engine::Ref<engine::Collider2D> BaseCollider::Load() {
    return {};
}

engine::GameObject* BaseCollider::ObjectOf() const {
    return _obj->gameObject();
}

std::vector<engine::Vec2> BaseCollider::ParseValue(const std::string& szParam) {
    std::vector<engine::Vec2> points;
    size_t start = 0;
    // The <= lets a trailing separator end normally: in "1,2|" start becomes 4, the size, and the
    // last piece is empty and skipped. "1,2||3" gives (1, 2) and (3, 0).
    while (start <= szParam.size()) {
        size_t at = szParam.find('|', start);
        std::string piece = szParam.substr(start, at == std::string::npos ? std::string::npos : at - start);
        engine::Vec2 p;
        if (!piece.empty() && ParamMap::ParseVec2(piece, p)) points.push_back(p);
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return points;
}
