/*
 * Names chapter files and reads or writes a chapter's fields. Reflect passes the plain numbers
 * straight to the visitor in both directions. The record list is written whole but read record by
 * record, so after reading dataSet has the file's order minus the records that failed.
 */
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
    const nlohmann::json* raw = v.Find("dataSet");
    // Without a "dataSet" entry the current list stays as it is.
    if (!raw) return;
    if (!raw->is_array()) {
        engine::Log::Error(v.context().source() + ": dataSet is not a list of records");
        return;
    }
    // Records are read one by one, so that one broken record costs only itself.
    dataSet.clear();
    dataSet.reserve(raw->size());
    for (size_t i = 0; i < raw->size(); ++i) {
        std::string where = "record " + std::to_string(i);
        // A context of its own confines a failure to this record; ctx.ok() below then speaks for
        // it alone.
        engine::SerializeContext ctx(v.context().source());
        ChapterData d;
        if ((*raw)[i].is_object()) {
            engine::FieldVisitor fields((*raw)[i], ctx, where);
            d.Reflect(fields);
        } else {
            ctx.Fail(where, "a record is a JSON object");
        }
        if (ctx.ok())
            dataSet.push_back(std::move(d));
        else
            engine::Log::Error(v.context().source() + ": " + where + " skipped");
    }
}
