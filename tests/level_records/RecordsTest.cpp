/*
 * Checks how level records are read from text and written back. The first tests cover the
 * "key:value|key:value" parameter strings and the conversion of single values; the rest parse
 * whole chapters from JSON. Those tests swap in a log sink that collects messages, parse, put the
 * previous sink back, and then compare both the surviving data and the messages. The common rule
 * is that bad input costs as little as possible: an item, a field or a record, and the whole
 * chapter only when it is nested too deeply.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "src/level_records/ChapterCfg.h"
#include "src/level_records/ParamMap.h"
#include "src/level_records/enObjType.h"

TEST(ParamMap, ReadsItemsAndSkipsMalformedOnes) {
    using Items = std::vector<std::pair<std::string, std::string>>;
    // An item needs exactly one colon, so "a:1:2" and "noval" are dropped while "k:" is kept with
    // an empty value. A repeated key takes the later value, and spaces belong to the key.
    struct Case {
        const char* text;
        Items expected;
    } cases[] = {
        {"a:1|b:2", {{"a", "1"}, {"b", "2"}}},
        {"a:1||b:2", {{"a", "1"}, {"b", "2"}}},
        {"a:1:2|b:3", {{"b", "3"}}},
        {"a:1|a:5", {{"a", "5"}}},
        {"", {}},
        {"|", {}},
        {"noval|k:", {{"k", ""}}},
        {" a :1", {{" a ", "1"}}},
    };
    for (auto& c : cases)
        EXPECT_EQ(ParamMap::Parse(c.text).items(), c.expected) << c.text;
}

TEST(ParamMap, WritesInInsertionOrder) {
    ParamMap m;
    EXPECT_EQ(m.ToString(), "");
    m.Set("move_tp", "0");
    EXPECT_EQ(m.ToString(), "move_tp:0");
    m.Set("b", "2");
    // Setting a key that already exists changes its value but keeps its place, so move_tp still
    // comes before b.
    m.Set("move_tp", "1");
    EXPECT_EQ(m.ToString(), "move_tp:1|b:2");
    m.Remove("move_tp");
    EXPECT_EQ(m.ToString(), "b:2");
}

TEST(ParamMap, ValueForms) {
    // Starting from 9 shows that a lone "3" writes y as 0 instead of leaving it alone.
    engine::Vec2 v{9, 9};
    EXPECT_TRUE(ParamMap::ParseVec2("3", v));
    EXPECT_EQ(v, engine::Vec2(3, 0));
    EXPECT_TRUE(ParamMap::ParseVec2("1.5,-2", v));
    EXPECT_EQ(v, engine::Vec2(1.5f, -2));
    EXPECT_FALSE(ParamMap::ParseVec2("x,1", v));
    EXPECT_EQ(v, engine::Vec2(1.5f, -2)) << "a bad value leaves the output alone";

    int i = 7;
    EXPECT_FALSE(ParamMap::ParseInt("1.5", i));
    EXPECT_FALSE(ParamMap::ParseInt("", i));
    EXPECT_TRUE(ParamMap::ParseInt("-12", i));
    EXPECT_EQ(i, -12);
    float f = 0;
    EXPECT_FALSE(ParamMap::ParseFloat("abc", f));
    EXPECT_TRUE(ParamMap::ParseFloat("4.5", f));
    EXPECT_EQ(f, 4.5f);

    // Floats are written in short decimal form: 0.1f gives "0.1" and not its longer binary value,
    // a third stops at seven digits, and 1234567 gets no exponent.
    struct Fmt {
        float value;
        const char* text;
    } fmts[] = {{0.1f, "0.1"},           {2.0f, "2"},
                {4.5f, "4.5"},           {-0.65f, "-0.65"},
                {1234567.0f, "1234567"}, {1.0f / 3.0f, "0.3333333"}};
    for (auto& c : fmts)
        EXPECT_EQ(ParamMap::FormatFloat(c.value), c.text);
    EXPECT_EQ(ParamMap::FormatVec2({-1, 0}), "-1,0");
}

TEST(ChapterCfg, FileNamesAndKinds) {
    // Ids are padded to at least four digits; a longer one such as 12345 is kept whole, not cut.
    EXPECT_EQ(ChapterCfg::FileNameOf(1), "ch0001.asset");
    EXPECT_EQ(ChapterCfg::FileNameOf(123), "ch0123.asset");
    EXPECT_EQ(ChapterCfg::FileNameOf(12345), "ch12345.asset");
    EXPECT_STREQ(ObjTypeClassName(EOT_Aim), "Aim");
    EXPECT_STREQ(ObjTypeClassName(EOT_Spring), "Spring");
    // The two bounds of the enum are not kinds of piece, so they map to an empty name, not to
    // null.
    EXPECT_STREQ(ObjTypeClassName(EOT_None), "");
    EXPECT_STREQ(ObjTypeClassName(EOT_Max), "");
}

TEST(ChapterCfg, ReadsRecordsWithDefaultsAndSkipsBrokenOnes) {
    // Each test that parses a chapter registers the type itself, so it can run alone; registering
    // again in the same process must do no harm.
    engine::DataAsset::Register<ChapterCfg>();
    std::vector<std::string> errors;
    auto previous =
        engine::Log::SetSink([&](engine::LogLevel, const std::string& m) { errors.push_back(m); });
    auto ch = engine::DataAsset::ParseAs<ChapterCfg>(
        R"({"$type":"ChapterCfg","id":3,"fHeightAdd":2,"dataSet":[
            {"nType":2,"szParams":"ballNum:1"},
            {"nType":1,"fXPos":"left"},
            {"nType":1,"fXPos":-2.5,"fYRotation":180}]})",
        "ch0003.asset");
    // The sink refers to the local errors vector, so it is taken out before any ASSERT can leave
    // the test and end that vector's life.
    engine::Log::SetSink(previous);
    ASSERT_TRUE(ch);
    EXPECT_EQ(ch->id, 3);
    EXPECT_EQ(ch->fBaseScore, 1);
    EXPECT_EQ(ch->fCoinsScore, 2);
    // The text "left" in a number field drops its whole record, and the later ones move up:
    // Item(1) is the third record of the JSON. The messages count from zero in the file's own
    // order, so they call the dropped one record 1.
    ASSERT_EQ(ch->dataSet.size(), 2u);
    EXPECT_EQ(ch->Item(0).fXScale, 1);
    EXPECT_EQ(ch->Item(0).szParams, "ballNum:1");
    EXPECT_EQ(ch->Item(1).fXPos, -2.5f);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("ch0003.asset: record 1.fXPos: wrong type"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("ch0003.asset: record 1 skipped"), std::string::npos) << errors[1];
}

TEST(ChapterCfg, NumbersThatDoNotFitKeepTheirDefaults) {
    engine::DataAsset::Register<ChapterCfg>();
    std::vector<std::string> errors;
    auto previous =
        engine::Log::SetSink([&](engine::LogLevel, const std::string& m) { errors.push_back(m); });
    // Unlike a wrong type, a number that does not fit leaves the record in place. 1e39 is beyond
    // the range of a float, 2.5 is not whole, and 4294967297 is 2^32 + 1, which would turn into 1
    // if it were cut to 32 bits. The names and fYScale beside them must still be read.
    auto ch = engine::DataAsset::ParseAs<ChapterCfg>(
        R"({"$type":"ChapterCfg","id":1e30,"fWidthAdd":-1e300,"dataSet":[
            {"nType":1e30,"nShape":-1e30,"fXPos":1e39,"szName":"a"},
            {"nType":2.5,"nShape":4294967297,"fYScale":2,"szName":"b"}]})",
        "ch0004.asset");
    engine::Log::SetSink(previous);
    ASSERT_TRUE(ch) << "numbers that do not fit cost only their fields";
    EXPECT_EQ(ch->id, 0);
    EXPECT_EQ(ch->fWidthAdd, 0);
    ASSERT_EQ(ch->dataSet.size(), 2u);
    EXPECT_EQ(ch->Item(0).nType, 0);
    EXPECT_EQ(ch->Item(0).nShape, 0);
    EXPECT_EQ(ch->Item(0).fXPos, 0);
    EXPECT_EQ(ch->Item(0).szName, "a");
    EXPECT_EQ(ch->Item(1).nType, 0);
    EXPECT_EQ(ch->Item(1).nShape, 0);
    EXPECT_EQ(ch->Item(1).fYScale, 2);
    // Collects the messages that carry the file name and one of the seven expected fields. The
    // total is checked as well, so an additional message about anything else fails the test.
    std::vector<std::string> named;
    for (const auto& e : errors)
        for (const char* field : {"ChapterCfg.id", "ChapterCfg.fWidthAdd", "record 0.nType",
                                  "record 0.nShape", "record 0.fXPos", "record 1.nType", "record 1.nShape"})
            if (e.find(std::string("ch0004.asset: ") + field + ": ") != std::string::npos)
                named.push_back(field);
    EXPECT_EQ(named.size(), 7u) << "every field is named once";
    EXPECT_EQ(errors.size(), 7u);
}

TEST(ChapterCfg, DeeplyNestedRecordsAreRefused) {
    engine::DataAsset::Register<ChapterCfg>();
    std::vector<std::string> errors;
    auto previous = engine::Log::SetSink([&](engine::LogLevel, const std::string& m) { errors.push_back(m); });
    std::string deep = R"({"$type":"ChapterCfg","id":5,"dataSet":)";
    // The brackets balance, so the text is well-formed JSON and only its depth can be the reason
    // for refusal. The result is then null, with the limit named in the first message.
    deep.append(100000, '[').append(100000, ']').append("}");
    auto ch = engine::DataAsset::ParseAs<ChapterCfg>(deep, "ch0005.asset");
    engine::Log::SetSink(previous);
    EXPECT_FALSE(ch);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("ch0005.asset: nested deeper than"), std::string::npos) << errors[0];
}
