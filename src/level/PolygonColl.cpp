/*
 * Builds a polygon collider from text and writes its points back to text. Create and Load read the
 * outline stored under "colledge" through ParseEdge, and Save stores it there through FormatEdge,
 * so both functions must keep the same separators. Create also has a default outline from the
 * configuration, which Load lacks.
 */
#include "src/level/PolygonColl.h"

#include "engine/physics/PolygonCollider2D.h"
#include "src/level/BaseObject.h"
#include "src/level_records/ParamMap.h"

std::vector<engine::Vec2> PolygonColl::ParseEdge(const std::string& szEdge) {
    std::vector<engine::Vec2> points;
    size_t start = 0;
    // The bound includes size(), so text ending in "&" yields a last empty piece, which is
    // skipped: "1,2&3&4,5&" gives (1,2) and (4,5).
    while (start <= szEdge.size()) {
        size_t at = szEdge.find('&', start);
        std::string piece = szEdge.substr(start, at == std::string::npos ? std::string::npos : at - start);
        size_t comma = piece.find(',');
        engine::Vec2 p;
        if (comma != std::string::npos && piece.find(',', comma + 1) == std::string::npos &&
            ParamMap::ParseFloat(piece.substr(0, comma), p.x) &&
            ParamMap::ParseFloat(piece.substr(comma + 1), p.y))
            points.push_back(p);
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return points;
}

std::string PolygonColl::FormatEdge(const std::vector<engine::Vec2>& points) {
    std::string out;
    for (const auto& p : points) {
        if (!out.empty()) out += "&";
        out += ParamMap::FormatVec2(p);
    }
    return out;
}

void PolygonColl::Save() {
    BaseCollider::Save();
    if (auto poly = _coll.As<engine::PolygonCollider2D>())
        _obj->AddString("colledge", FormatEdge(poly->points()));
}

engine::Ref<engine::Collider2D> PolygonColl::Create(const resmgr::colliderCfg& cfg, bool bIsUpdate) {
    auto points = ParseValue(cfg.szParam);
    if (points.empty()) return {};
    auto poly = GetCollider2D<engine::PolygonCollider2D>();
    // On an update the configured points win; otherwise a stored outline with at least one valid
    // point replaces them.
    if (!bIsUpdate) {
        auto edge = ParseEdge(_obj->GetString("colledge", ""));
        if (!edge.empty()) points = std::move(edge);
    }
    poly->setPoints(points);
    _coll = poly;
    return _coll;
}

engine::Ref<engine::Collider2D> PolygonColl::Load() {
    auto poly = GetCollider2D<engine::PolygonCollider2D>();
    auto edge = ParseEdge(_obj->GetString("colledge", ""));
    // With no stored points the collider keeps the ones it has.
    if (!edge.empty()) poly->setPoints(std::move(edge));
    _coll = poly;
    return _coll;
}
