/*
 * Builds the chapter's JSON text by hand, because the line layout and the choice of fields matter.
 * ToText writes the chapter-wide values and calls Record for each object; both pass numbers
 * through Number and append members through Field. SaveFile hands the finished text to AtomicFile.
 */
#include "src/editor/ChapterWriter.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "src/editor/AtomicFile.h"
#include "src/level_records/ParamMap.h"

namespace {
// Infinity and NaN have no JSON form, so they are logged under the field's name and written as 0.
std::string Number(float value, const char* field) {
    if (!std::isfinite(value)) {
        engine::Log::Error(std::string("chapter writer: ") + field + " is not a finite number; written as 0");
        return "0";
    }
    if (value == 0) return "0"; // never "-0"
    return ParamMap::FormatFloat(value);
}

std::string Quoted(const std::string& text) {
    // Broken UTF-8 is replaced rather than refused, so a save never fails on a name.
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Begins with a comma, so the object must already hold a member, and value must already be JSON
// text: "fXPos" with 1.5 appends ,"fXPos":1.5.
void Field(std::string& out, const char* name, const std::string& value) {
    out += ",\"";
    out += name;
    out += "\":";
    out += value;
}

std::string Record(const ChapterData& d) {
    // Comparing with a fresh record keeps the omitted values in step with the defaults declared in
    // ChapterData.
    const ChapterData def;
    std::string out = "{\"nType\":" + std::to_string(d.nType);
    Field(out, "szName", Quoted(d.szName));
    if (d.nShape != def.nShape) Field(out, "nShape", std::to_string(d.nShape));
    Field(out, "fXPos", Number(d.fXPos, "fXPos"));
    Field(out, "fYPos", Number(d.fYPos, "fYPos"));
    if (d.fXScale != def.fXScale) Field(out, "fXScale", Number(d.fXScale, "fXScale"));
    if (d.fYScale != def.fYScale) Field(out, "fYScale", Number(d.fYScale, "fYScale"));
    if (d.fRotation != def.fRotation) Field(out, "fRotation", Number(d.fRotation, "fRotation"));
    if (d.fYRotation != def.fYRotation) Field(out, "fYRotation", Number(d.fYRotation, "fYRotation"));
    if (d.bHelpObj) Field(out, "bHelpObj", "true");
    if (!d.szParams.empty()) Field(out, "szParams", Quoted(d.szParams));
    return out + "}";
}
} // namespace

std::string ChapterWriter::ToText(const ChapterCfg& cfg) {
    std::string out = "{\"$type\":\"ChapterCfg\",\"id\":" + std::to_string(cfg.id);
    Field(out, "fWidthAdd", Number(cfg.fWidthAdd, "fWidthAdd"));
    Field(out, "fHeightAdd", Number(cfg.fHeightAdd, "fHeightAdd"));
    Field(out, "fCoinsCD", Number(cfg.fCoinsCD, "fCoinsCD"));
    Field(out, "fBaseScore", Number(cfg.fBaseScore, "fBaseScore"));
    Field(out, "fCoinsScore", Number(cfg.fCoinsScore, "fCoinsScore"));
    if (cfg.dataSet.empty()) return out + ",\n \"dataSet\":[]}\n";
    out += ",\n \"dataSet\":[\n";
    for (size_t i = 0; i < cfg.dataSet.size(); ++i) {
        out += "  " + Record(cfg.dataSet[i]);
        // JSON allows no comma after the last element: of three records, the first two get one.
        out += i + 1 < cfg.dataSet.size() ? ",\n" : "\n";
    }
    return out + " ]}\n";
}

bool ChapterWriter::SaveFile(const ChapterCfg& cfg, const std::string& path, std::string& error) {
    return AtomicFile::Write(path, ToText(cfg), error);
}
