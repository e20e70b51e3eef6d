/*
 * Checks text typed for a field and writes it into the record or chapter only once it has passed.
 * Each entry point returns an empty string on success and otherwise the message to show. Field
 * names select a range or rule, while parameters are checked by the form the catalogue gives their
 * key. Writing comes after the checks on every path, so a refused value leaves its target as it
 * was.
 */
#include "src/editor/FieldCheck.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "src/editor/KindCatalog.h"
#include "src/level_records/ParamMap.h"

namespace {
// Here out is the record's own field, so it is assigned only after both checks. The limits
// themselves are allowed.
std::string Float(const std::string& text, float lo, float hi, float& out, const std::string& field) {
    float v = 0;
    if (!ParamMap::ParseFloat(text, v)) return field + ": '" + text + "' is not a number";
    if (v < lo || v > hi)
        return field + ": " + text + " is outside " + ParamMap::FormatFloat(lo) + " … " + ParamMap::FormatFloat(hi);
    out = v;
    return "";
}

std::string Int(const std::string& text, int lo, int hi, int& out, const std::string& field) {
    int v = 0;
    if (!ParamMap::ParseInt(text, v)) return field + ": '" + text + "' is not a whole number";
    if (v < lo || v > hi)
        return field + ": " + text + " is outside " + std::to_string(lo) + " … " + std::to_string(hi);
    out = v;
    return "";
}

// Valid UTF-8 (by the rule the chapter writer's JSON follows), no control characters.
bool Printable(const std::string& text) {
    // Read as unsigned because plain char may be signed: the bytes of "é" would then be negative,
    // fall below 0x20 and be refused as control characters.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return false;
    // With its default error handling dump() throws on invalid UTF-8; the text it makes is not
    // needed.
    try {
        (void)nlohmann::json(text).dump();
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    return true;
}

// "|" and ":" would break the parameter string; "&" separates names in lists of linked objects.
std::string Plain(const std::string& text, const std::string& field, const char* banned = "|:") {
    if (!Printable(text)) return field + ": only printable text is taken";
    if (text.find_first_of(banned) != std::string::npos)
        return field + ": '" + text + "' may not hold any of " + banned;
    return "";
}

// Tests only whether the text can be read in the given form. The parsed value is thrown away,
// since the parameter string stores the text as typed.
std::string CheckForm(KindCatalog::Form form, const std::string& text, const std::string& key) {
    using Form = KindCatalog::Form;
    switch (form) {
    case Form::Int: {
        int v = 0;
        return ParamMap::ParseInt(text, v) ? "" : key + ": '" + text + "' is not a whole number";
    }
    case Form::Float: {
        float v = 0;
        return ParamMap::ParseFloat(text, v) ? "" : key + ": '" + text + "' is not a number";
    }
    case Form::Vec2: {
        engine::Vec2 v;
        return ParamMap::ParseVec2(text, v) ? "" : key + ": '" + text + "' is not x,y";
    }
    case Form::Points:
        for (const std::string& p : ParamMap::Split(text, '&')) {
            engine::Vec2 v;
            // The count is checked as well as the numbers: in "1,2&3,4,5" the first point passes
            // and "3,4,5" is refused for its three parts.
            if (ParamMap::Split(p, ',').size() != 2 || !ParamMap::ParseVec2(p, v))
                return key + ": '" + p + "' is not a point x,y (points are joined by &)";
        }
        return "";
    case Form::Text:
        return "";
    }
    return "";
}
} // namespace

std::string FieldCheck::SetRecordField(ChapterData& rec, const std::string& field, const std::string& text) {
    const float c = kMaxCoordinate;
    if (field == "szName") {
        if (text.empty()) return "szName: a piece needs a name";
        // Stricter than for parameter values, which may hold "&" and "," because points and lists
        // need them.
        if (std::string e = Plain(text, field, "|:&,"); !e.empty()) return e;
        rec.szName = text;
        return "";
    }
    if (field == "nShape") return Int(text, 0, 6, rec.nShape, field);
    if (field == "fXPos") return Float(text, -c, c, rec.fXPos, field);
    if (field == "fYPos") return Float(text, -c, c, rec.fYPos, field);
    if (field == "fXScale" || field == "fYScale") {
        // Parsed into a local so that 0 can be refused before the record is touched. Negative
        // scales are accepted down to -kMaxScale.
        float v = 0;
        std::string e = Float(text, -kMaxScale, kMaxScale, v, field);
        if (!e.empty()) return e;
        if (v == 0) return field + ": a scale of 0 makes the piece vanish";
        (field == "fXScale" ? rec.fXScale : rec.fYScale) = v;
        return "";
    }
    if (field == "fRotation") return Float(text, -3600, 3600, rec.fRotation, field);
    if (field == "fYRotation") return Float(text, -3600, 3600, rec.fYRotation, field);
    if (field == "bHelpObj") {
        if (text == "1" || text == "true") rec.bHelpObj = true;
        else if (text == "0" || text == "false") rec.bHelpObj = false;
        else return "bHelpObj: 1 or 0";
        return "";
    }
    return field + ": not a field of a record";
}

std::string FieldCheck::SetSetting(ChapterCfg& cfg, const std::string& field, const std::string& text) {
    // The upper limit is the largest 32-bit int, so in effect only ids below 1 are out of range.
    if (field == "id") return Int(text, 1, 2147483647, cfg.id, field);
    if (field == "fWidthAdd") return Float(text, 0, kMaxCoordinate, cfg.fWidthAdd, field);
    if (field == "fHeightAdd") return Float(text, 0, kMaxCoordinate, cfg.fHeightAdd, field);
    if (field == "fCoinsCD") return Float(text, 0, 3600, cfg.fCoinsCD, field);
    if (field == "fBaseScore") return Float(text, 0, 1e6f, cfg.fBaseScore, field);
    if (field == "fCoinsScore") return Float(text, 0, 1e6f, cfg.fCoinsScore, field);
    return field + ": not a chapter setting";
}

// The key is checked before the string is parsed, and all changes happen on a parsed copy. With
// "a:1|b:2", an empty text for b leaves "a:1".
std::string FieldCheck::SetParam(ChapterData& rec, const std::string& key, const std::string& text) {
    if (key.empty()) return "a parameter needs a key";
    if (std::string e = Plain(key, "key '" + key + "'"); !e.empty()) return e;
    if (std::string e = Plain(text, key); !e.empty()) return e;
    ParamMap params = ParamMap::Parse(rec.szParams);
    if (text.empty()) {
        params.Remove(key);
    } else {
        // A key the catalogue does not know for this kind is still accepted, with any text that
        // passed the plain check.
        if (const KindCatalog::Key* known = KindCatalog::FindKey(rec.nType, key))
            if (std::string e = CheckForm(known->form, text, key); !e.empty()) return e;
        params.Set(key, text);
    }
    // The only write to the record, reached once every check has passed.
    rec.szParams = params.ToString();
    return "";
}
