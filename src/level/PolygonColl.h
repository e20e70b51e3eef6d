#pragma once
#include <string>
#include <vector>

#include "src/level/BaseCollider.h"

// Polygon collider builder: "colledge", points "x,y" joined by "&".
class PolygonColl : public BaseCollider {
public:
    explicit PolygonColl(BaseObject& obj) : BaseCollider(obj, 3) {}
    void Save() override;
    engine::Ref<engine::Collider2D> Create(const resmgr::colliderCfg& cfg, bool bIsUpdate) override;
    engine::Ref<engine::Collider2D> Load() override;

    // Pieces that are not exactly two numbers are skipped.
    static std::vector<engine::Vec2> ParseEdge(const std::string& szEdge);
    static std::string FormatEdge(const std::vector<engine::Vec2>& points);
};
