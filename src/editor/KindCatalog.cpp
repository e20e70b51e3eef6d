/*
 * Builds the editor's table of piece kinds and answers lookups in it. The table is made once, on
 * the first call, and every later lookup reads that same copy. Each row starts with the keys
 * particular to its kind; for kinds other than aims, the groups shared by physical pieces are
 * appended, then a material key where one applies. A lookup by kind is a plain index into the
 * table, so the rows have to stay in the order of the enum, without gaps. A lookup by key searches
 * the row that this index yields.
 */
#include "src/editor/KindCatalog.h"

#include "src/level_records/enObjType.h"

namespace {
// A default is text to show and need not parse in its key's form: this word stands beside Int and
// Float keys alike.
constexpr const char* kTemplate = "template";
using Form = KindCatalog::Form;
using Key = KindCatalog::Key;

std::vector<Key> Body() {
    return {{"rigType", Form::Int, kTemplate}, {"rigMass", Form::Float, kTemplate}, {"rigLd", Form::Float, kTemplate},
            {"rigAd", Form::Float, kTemplate}, {"rigGs", Form::Float, kTemplate}};
}
std::vector<Key> Shape() {
    return {{"colltype", Form::Int, "-1"}, {"collw", Form::Float, kTemplate}, {"colly", Form::Float, kTemplate},
            {"collr", Form::Float, kTemplate}, {"colledge", Form::Points, ""}};
}
std::vector<Key> Motion() {
    return {{"move_tp", Form::Int, "0"},      {"move_len", Form::Float, "10"}, {"move_time", Form::Float, "1"},
            {"move_dir", Form::Vec2, "-1,0"}, {"move_st", Form::Float, "0"},   {"move_stm", Form::Float, "0"},
            {"linkObjs", Form::Text, ""},     {"rot_mt", Form::Int, "0"},      {"rot_time", Form::Float, "20"},
            {"rot_at", Form::Int, "0"},       {"rot_line", Form::Int, "0"},    {"rot_obj", Form::Text, ""},
            {"rot_cachr", Form::Vec2, "0,0"}, {"anima_tp", Form::Int, "0"},    {"anima_len", Form::Float, "20"},
            {"anima_alpha", Form::Float, "0"}, {"anima_xs", Form::Vec2, "1,1"}, {"anima_ys", Form::Vec2, "1,1"}};
}

// Takes `own` by value and moves it into the row, so the kind's own keys come first and FindKey,
// which returns the first match, would prefer them to a shared key of the same name. A null
// `material` leaves out the pymater key.
KindCatalog::Kind Make(int nType, int shapes, std::vector<Key> own, const char* material) {
    KindCatalog::Kind k{nType, ObjTypeClassName(nType), shapes, std::move(own)};
    if (nType == EOT_Aim) return k; // aims read nothing else
    // The array holds pointers to the three functions; each call returns a fresh vector, so one
    // kind's row shares no storage with another's.
    for (auto* part : {Body, Shape, Motion}) {
        auto keys = part();
        k.keys.insert(k.keys.end(), keys.begin(), keys.end());
    }
    if (material) k.keys.push_back({"pymater", Form::Text, material});
    return k;
}
} // namespace

const std::vector<KindCatalog::Kind>& KindCatalog::Kinds() {
    // A const local static is never resized after it is built, so the pointers that Find and
    // FindKey hand out stay valid while the program runs.
    static const std::vector<Kind> kinds = {
        Make(EOT_Aim, 2, {{"aimNum", Form::Int, "0"}, {"aimHO", Form::Int, "0"}}, nullptr),
        Make(EOT_Ball, 1, {{"ballNum", Form::Int, "0"}, {"ballfail", Form::Int, "0"}}, "ball"),
        Make(EOT_Wood, 5, {}, "wood"),
        Make(EOT_Block, 5, {}, "block"),
        Make(EOT_Bomb, 2,
             {{"brange", Form::Float, "4.5"},
              {"maxPower", Form::Float, "0.65"},
              {"minPower", Form::Float, "0.1"},
              {"blead", Form::Int, "1"}},
             "bomb"),
        Make(EOT_Bonus, 2, {{"bounscd", Form::Float, "chapter's fCoinsCD"}, {"bscore", Form::Float, "chapter's fCoinsScore"}}, nullptr),
        Make(EOT_Fan, 1,
             {{"flen", Form::Float, "4"},
              {"fwidth", Form::Float, "1.4"},
              {"angle", Form::Float, "8"},
              {"maxPower", Form::Float, "2.5"},
              {"minPower", Form::Float, "0.8"}},
             nullptr),
        Make(EOT_Glass, 5, {{"gshtm", Form::Float, "5"}, {"gdestv", Form::Float, "5"}, {"gforce", Form::Int, "0"}},
             "glass"),
        Make(EOT_Land, 5, {}, "land"),
        Make(EOT_Stone, 5, {}, "stone"),
        Make(EOT_Teleport, 1, {{"target", Form::Text, ""}}, nullptr),
        Make(EOT_Helper, 1, {{"helpImg", Form::Text, ""}}, nullptr),
        Make(EOT_Door, 1, {}, nullptr),
        Make(EOT_Switch, 1, {{"door", Form::Text, ""}}, nullptr),
        Make(EOT_Spikes, 1, {}, nullptr),
        Make(EOT_Wind, 1, {{"helpImg", Form::Text, ""}}, nullptr),
        Make(EOT_Spring, 3, {{"sp_maxF", Form::Float, "1"}, {"sp_mixF", Form::Float, "0.12"}}, nullptr),
    };
    return kinds;
}

const KindCatalog::Kind* KindCatalog::Find(int nType) {
    const auto& kinds = Kinds();
    // This check has to come before the subtraction below, since a kind under EOT_Aim would turn
    // into a huge index in the cast to size_t. EOT_Aim itself gives row 0 and EOT_Spring the last
    // row.
    if (nType < EOT_Aim || nType > EOT_Spring) return nullptr;
    return &kinds[static_cast<size_t>(nType - EOT_Aim)];
}

const KindCatalog::Key* KindCatalog::FindKey(int nType, const std::string& key) {
    const Kind* k = Find(nType);
    // An unknown kind and a free key both give null, so a caller that must tell them apart has to
    // ask Find first.
    if (!k) return nullptr;
    for (const Key& entry : k->keys)
        if (entry.name == key) return &entry;
    return nullptr;
}
