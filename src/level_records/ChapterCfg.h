#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/serialize/DataAsset.h"
#include "src/level_records/ChapterData.h"

// One chapter: chapter-wide numbers and the object records in load order.
class ChapterCfg : public engine::DataAsset {
public:
    BP_TYPE_NAME("ChapterCfg")

    int id = 0;
    float fWidthAdd = 0;
    float fHeightAdd = 0;
    float fCoinsCD = 0;
    float fBaseScore = 1;
    float fCoinsScore = 2;
    std::vector<ChapterData> dataSet;

    // "ch0007.asset" for id 7; five digits and more are written in full.
    std::string FileName() const { return FileNameOf(id); }
    static std::string FileNameOf(int id);
    // The caller passes 0..dataSet.size()-1.
    ChapterData& Item(int index) { return dataSet.at(static_cast<size_t>(index)); }
    void Foreach(const std::function<void(ChapterData&)>& action) {
        for (auto& d : dataSet)
            action(d);
    }
    void addData(const ChapterData& d) { dataSet.push_back(d); }

    void Reflect(engine::FieldVisitor& v) override;
};
