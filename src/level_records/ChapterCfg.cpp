#include "src/level_records/ChapterCfg.h"

#include <cstdio>

#include "engine/core/Log.h"

std::string ChapterCfg::FileNameOf(int id) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "ch%04d.asset", id);
    return buf;
}

void ChapterCfg::Reflect(engine::FieldVisitor& v) {
    v("id", id);
    v("fWidthAdd", fWidthAdd);
    v("fHeightAdd", fHeightAdd);
    v("fCoinsCD", fCoinsCD);
    v("fBaseScore", fBaseScore);
    v("fCoinsScore", fCoinsScore);
    if (!v.reading()) {
        v("dataSet", dataSet);
        return;
    }
    // Records are read one by one, so that one broken record costs only itself.
    nlohmann::json raw = nlohmann::json::array();
    v("dataSet", raw);
    if (!raw.is_array()) {
        engine::Log::Error(v.context().source() + ": dataSet is not a list of records");
        return;
    }
    dataSet.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
        try {
            dataSet.push_back(raw[i].get<ChapterData>());
        } catch (const std::exception& e) {
            engine::Log::Error(v.context().source() + ": record " + std::to_string(i) +
                               " skipped: " + e.what());
        }
    }
}
