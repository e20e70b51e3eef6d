/*
 * Checks the rules by which the editor accepts typed text for a piece's parameters, its record
 * fields and the chapter's settings. Each setter takes the target, a name and the text, and
 * answers with an error message that is empty when the value was taken. The tables pair accepted
 * with refused input, and the tests also look at the target afterwards, since a refusal must not
 * leave a half-made change.
 */
#include <gtest/gtest.h>

#include "src/editor/FieldCheck.h"
#include "src/level_records/enObjType.h"

namespace {

// One attempt to set a key on a record of the given type.
struct ParamCase {
    int nType;
    const char* key;
    const char* value;
    bool taken;
    const char* params; // the record's parameters afterwards, from "aimNum:1"
};

class ParamValues : public ::testing::TestWithParam<ParamCase> {};

// A refused value leaves the record as it was; a taken one replaces or adds the key in place.
TEST_P(ParamValues, AreCheckedByTheKeysForm) {
    const ParamCase& c = GetParam();
    ChapterData rec;
    rec.nType = c.nType;
    // Starts with one key present, so the cases can tell replacing it from adding a second one
    // behind it.
    rec.szParams = "aimNum:1";
    const std::string error = FieldCheck::SetParam(rec, c.key, c.value);
    EXPECT_EQ(error.empty(), c.taken) << error;
    EXPECT_EQ(rec.szParams, c.params);
}

// Parameters are stored as "key:value" joined by "|". Setting move_dir to "0.5,-2" therefore gives
// "aimNum:1|move_dir:0.5,-2", and a "|" in a value or a ":" in a key is refused because it would
// split the text in the wrong place. Keys of the kind have a form of their own: move_dir takes two
// numbers, so "1,2,3" fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParamValues,
    ::testing::Values(ParamCase{EOT_Aim, "aimNum", "3", true, "aimNum:3"},
                      ParamCase{EOT_Aim, "aimNum", "1.5", false, "aimNum:1"},   // an int key
                      ParamCase{EOT_Aim, "aimNum", "", true, ""},               // empty removes
                      ParamCase{EOT_Ball, "move_dir", "0.5,-2", true, "aimNum:1|move_dir:0.5,-2"},
                      ParamCase{EOT_Ball, "move_dir", "1,2,3", false, "aimNum:1"},
                      ParamCase{EOT_Ball, "rigMass", "2e3", true, "aimNum:1|rigMass:2e3"},
                      ParamCase{EOT_Ball, "rigMass", "nan", false, "aimNum:1"},
                      ParamCase{EOT_Stone, "colledge", "0,1&1,0&-1,0", true, "aimNum:1|colledge:0,1&1,0&-1,0"},
                      ParamCase{EOT_Stone, "colledge", "0,1&1", false, "aimNum:1"},
                      ParamCase{EOT_Ball, "mine", "any text", true, "aimNum:1|mine:any text"}, // a free key
                      ParamCase{EOT_Ball, "mine", "a|b", false, "aimNum:1"},
                      ParamCase{EOT_Ball, "a:b", "1", false, "aimNum:1"},
                      ParamCase{EOT_Ball, "mine", "tab\there", false, "aimNum:1"},
                      ParamCase{EOT_Ball, "mine", "\xff\xfe", false, "aimNum:1"}));

struct FieldCase {
    const char* field;
    const char* value;
    bool taken;
};

class RecordFields : public ::testing::TestWithParam<FieldCase> {};

// A copy taken before the call shows that a refused value changed nothing.
TEST_P(RecordFields, RefuseWhatWouldBreakThePiece) {
    ChapterData rec;
    rec.nType = EOT_Wood;
    rec.szName = "w";
    const ChapterData before = rec;
    const std::string error = FieldCheck::SetRecordField(rec, GetParam().field, GetParam().value);
    EXPECT_EQ(error.empty(), GetParam().taken) << error;
    if (!GetParam().taken) {
        EXPECT_EQ(rec.szName, before.szName);
        EXPECT_EQ(rec.fXScale, before.fXScale);
        EXPECT_EQ(rec.fXPos, before.fXPos);
        EXPECT_EQ(rec.nShape, before.nShape);
    }
}

// A scale of 0 is refused but -1 is taken, so negative scales are allowed. Names may hold
// characters beyond ASCII, but not be empty or contain "&".
INSTANTIATE_TEST_SUITE_P(Cases, RecordFields,
                         ::testing::Values(FieldCase{"fXPos", "-3.25", true}, FieldCase{"fXPos", "1e9", false},
                                           FieldCase{"fXScale", "0", false}, FieldCase{"fXScale", "-1", true},
                                           FieldCase{"nShape", "7", false}, FieldCase{"nShape", "4", true},
                                           FieldCase{"szName", "", false}, FieldCase{"szName", "a&b", false},
                                           FieldCase{"szName", "木板", true}, FieldCase{"bHelpObj", "yes", false},
                                           FieldCase{"nType", "3", false}));

TEST(ChapterSettings, AreRangeChecked) {
    ChapterCfg cfg;
    EXPECT_TRUE(FieldCheck::SetSetting(cfg, "fHeightAdd", "10").empty());
    EXPECT_EQ(cfg.fHeightAdd, 10);
    EXPECT_FALSE(FieldCheck::SetSetting(cfg, "fHeightAdd", "-1").empty());
    EXPECT_FALSE(FieldCheck::SetSetting(cfg, "id", "0").empty());
    EXPECT_FALSE(FieldCheck::SetSetting(cfg, "fBaseScore", "x").empty());
    // The accepted 10 survives the refused -1, while id and fBaseScore still hold the 0 and 1 a
    // new ChapterCfg starts with.
    EXPECT_EQ(cfg.fHeightAdd, 10);
    EXPECT_EQ(cfg.id, 0);
    EXPECT_EQ(cfg.fBaseScore, 1);
}

} // namespace
