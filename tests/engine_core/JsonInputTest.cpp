/*
 * Checks how JSON input is limited before and while it becomes engine objects. Text passes through
 * Template::Parse or SceneFile::Load and then Instantiate, and the tests pin at which of these
 * stages bad input is stopped. Numbers that do not fit cost one field, a wrong type costs the
 * tree, and too much nesting costs the document. Most tests build their input as text and then
 * look for the logged message as well as the result.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>

#include "TestSupport.h"
#include "engine/core/Json.h"
#include "engine/core/SceneManager.h"
#include "engine/serialize/ComponentRegistry.h"
#include "engine/serialize/Instantiate.h"
#include "engine/serialize/ObjectBuilder.h"
#include "engine/serialize/SceneFile.h"

using namespace engine;
using nlohmann::json;

namespace {

// Integer fields of every width a component may declare, next to a float.
struct Counters : Component {
    // The same name appears as "type" in the templates below and as the prefix of logged fields,
    // as in Counters.small.
    BP_TYPE_NAME("Counters")
    int count = 7;
    // The defaults are distinct and non-zero, so a field that kept its value can be told from one
    // reset to 0.
    uint16_t small = 5;
    int64_t big = 9;
    std::vector<int> list;
    float speed = 1;
    void Reflect(FieldVisitor& v) override {
        Component::Reflect(v);
        v("count", count);
        v("small", small);
        v("big", big);
        v("list", list);
        v("speed", speed);
    }
};

// Works on plain text, so any depth can be written without first building a tree: Nested(2, "[",
// "1", "]") gives [[1]].
std::string Nested(int levels, const std::string& open, const std::string& inner, const std::string& close) {
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += open;
    text += inner;
    for (int i = 0; i < levels; ++i)
        text += close;
    return text;
}

// A template whose objects nest `levels` deep through "children".
std::string DeepTemplate(int levels) {
    // The leaf is the last level, hence levels - 1 wrappers. Each wrapper opens an object and an
    // array, so n object levels make 2n - 1 JSON levels: 5000 give 9999, and 100 give 199.
    return Nested(levels - 1, R"({"name":"n","children":[)", R"({"name":"leaf"})", "]}");
}

} // namespace

// Each row holds one value and the result expected for three integer widths, with nullopt meaning
// refused. The rows sit on the edges: 65535 fits uint16_t and 65536 does not. As a double, 2^63 is
// one past INT64_MAX, yet INT64_MAX itself rounds up to 2^63 when converted to double, so a plain
// "not greater than" check would let it through. -2^63 is exactly INT64_MIN and must pass.
TEST(JsonNumbers, IntegersConvertOnlyWhenTheyFit) {
    struct Case {
        json value;
        std::optional<int> asInt;
        std::optional<uint16_t> asU16;
        std::optional<int64_t> asI64;
    } cases[] = {
        {3, 3, 3, 3},
        {-3, -3, std::nullopt, -3},
        {3.0, 3, 3, 3},
        {1.5, std::nullopt, std::nullopt, std::nullopt},
        {1e30, std::nullopt, std::nullopt, std::nullopt},
        {-1e30, std::nullopt, std::nullopt, std::nullopt},
        {2147483647, 2147483647, std::nullopt, 2147483647},
        {2147483648LL, std::nullopt, std::nullopt, 2147483648LL},
        {-2147483648LL, INT32_MIN, std::nullopt, -2147483648LL},
        {-2147483649.0, std::nullopt, std::nullopt, -2147483649LL},
        {65536, 65536, std::nullopt, 65536},
        {65535u, 65535, 65535, 65535},
        {UINT64_MAX, std::nullopt, std::nullopt, std::nullopt},
        {9223372036854775808.0, std::nullopt, std::nullopt, std::nullopt}, // 2^63
        {-9223372036854775808.0, std::nullopt, std::nullopt, INT64_MIN},
        {"5", std::nullopt, std::nullopt, std::nullopt},
        {true, std::nullopt, std::nullopt, std::nullopt},
        {nullptr, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Json::ToInt<int>(c.value), c.asInt) << c.value.dump();
        EXPECT_EQ(Json::ToInt<uint16_t>(c.value), c.asU16) << c.value.dump();
        EXPECT_EQ(Json::ToInt<int64_t>(c.value), c.asI64) << c.value.dump();
    }
    // Float tops out near 3.4e38, so 1e300 and -1e39 are out of range and refused instead of
    // becoming infinity.
    EXPECT_EQ(Json::ToFloat(json(1e300)), std::nullopt);
    EXPECT_EQ(Json::ToFloat(json(-1e39)), std::nullopt);
    EXPECT_EQ(Json::ToFloat(json(2.5)), 2.5f);
    // Lost precision is no reason to refuse: INT64_MAX has no exact float and is rounded.
    EXPECT_EQ(Json::ToFloat(json(INT64_MAX)), static_cast<float>(INT64_MAX));
}

TEST(JsonNumbers, FieldsThatDoNotFitKeepTheirValueAndAreNamed) {
    Headless h;
    ComponentRegistry::Register<Counters>();
    // Each scalar is past its own field's range: 70000 is above 65535, and 1e19 is above the
    // int64_t limit of about 9.22e18. The list mixes good and bad elements.
    auto t = Template::Parse(R"({"name":"c","components":[{"type":"Counters",
        "count":1e30,"small":70000,"big":1e19,"list":[1,-1e30,3.5,4],"speed":1e300}]})",
                             "counters.prefab");
    ASSERT_TRUE(t);
    auto go = Instantiate(*t);
    ASSERT_TRUE(go) << "a number that does not fit costs only its field";
    auto c = go->GetComponent<Counters>();
    EXPECT_EQ(c->count, 7);
    EXPECT_EQ(c->small, 5);
    EXPECT_EQ(c->big, 9);
    // A refused element has no earlier value to keep, so it reads 0 and still holds its place; the
    // 4 stays at index 3.
    EXPECT_EQ(c->list, (std::vector<int>{1, 0, 0, 4}));
    EXPECT_EQ(c->speed, 1);
    // The logged path runs from document to object, component and field, with an index for list
    // elements.
    for (const char* field : {"Counters.count", "Counters.small", "Counters.big", "Counters.list[1]",
                              "Counters.list[2]", "Counters.speed"})
        EXPECT_TRUE(h.Logged(std::string("counters.prefab: c.") + field)) << field;

    // Numbers that fit are taken, whole floats included; other types still refuse the tree.
    t = Template::Parse(
        R"({"name":"c","components":[{"type":"Counters","count":-4.0,"small":65535,"list":[2]}]})",
        "ok.prefab");
    go = Instantiate(*t);
    ASSERT_TRUE(go);
    EXPECT_EQ(go->GetComponent<Counters>()->count, -4);
    EXPECT_EQ(go->GetComponent<Counters>()->small, 65535);
    EXPECT_EQ(go->GetComponent<Counters>()->list, std::vector<int>{2});
    t = Template::Parse(R"({"name":"c","components":[{"type":"Counters","count":"many"}]})", "bad.prefab");
    EXPECT_FALSE(Instantiate(*t));
    EXPECT_TRUE(h.Logged("bad.prefab: c.Counters.count: wrong type"));
}

// Depth is the deepest point reached, not the number of brackets, so "[][][]" is 1. Brackets
// inside strings do not count, which means escapes must be followed: \" keeps a string open, while
// the second quote of "\\" closes it, leaving only [2] to add a level.
TEST(JsonDepth, CountsNestingOutsideStrings) {
    struct Case {
        const char* text;
        int depth;
    } cases[] = {
        {"1", 0},
        {"[]", 1},
        {R"({"a":[{"b":[]}]})", 4},
        {R"(["[[[[", "{{"])", 1},
        {R"(["\"[[", "\\", [2]])", 2},
        {"[][][]", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Json::Depth(c.text), c.depth) << c.text;
    // None of the 100000 brackets is closed. With a limit of 10 the result is 11, enough for a
    // caller to see that the limit was passed.
    EXPECT_EQ(Json::Depth(std::string(100000, '['), 10), 11) << "stops once past the limit";
}

TEST(JsonDepth, DeepDocumentsAreRefusedBeforeTheyAreBuilt) {
    Headless h;
    ComponentRegistry::Register<Recorder>();
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"children", DeepTemplate(5000)},
        {"a field value",
         R"({"name":"x","components":[{"type":"Recorder","label":)" + Nested(100000, "[", "1", "]") + "}]}"},
        {"a transform",
         R"({"name":"x","transform":{"position":)" + Nested(100000, "{\"a\":", "1", "}") + "}}"},
    };
    for (const auto& c : cases) {
        // Every case expects the same message, so the errors of the previous case must go first or
        // they would satisfy the check.
        h.errors.clear();
        EXPECT_FALSE(Template::Parse(c.text, "deep.prefab")) << c.what;
        EXPECT_TRUE(h.Logged("deep.prefab: nested deeper than 512 levels, refused")) << c.what;
    }

    // The process id keeps test runs going on at the same time out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("bp_deep_scene_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before Load reads it.
    std::ofstream(dir / "Deep.json") << R"({"name":"Deep","objects":[)" + DeepTemplate(5000) + "]}";
    EXPECT_FALSE(SceneFile::Load((dir / "Deep.json").string(), h.app.activeScene(), nullptr));
    EXPECT_TRUE(h.Logged("Deep.json: nested deeper than 512 levels"));
    std::filesystem::remove_all(dir);
}

TEST(JsonDepth, ObjectTreesFromCodeAreBoundedToo) {
    Headless h;
    // Within the document limit but deeper than any object tree the builder takes.
    json deep = json::parse(DeepTemplate(ObjectBuilder::kMaxDepth + 2));
    // FromJson accepts this tree: 202 object levels, for a limit of 200, are only 403 JSON levels,
    // under 512. The refusal therefore has to come from Instantiate.
    auto t = Template::FromJson(deep, "code.prefab");
    ASSERT_TRUE(t);
    EXPECT_FALSE(Instantiate(*t));
    EXPECT_TRUE(h.Logged("objects nested deeper than 200 levels"));

    // Real content is nowhere near: a hundred levels build.
    t = Template::Parse(DeepTemplate(100), "hundred.prefab");
    ASSERT_TRUE(t);
    auto go = Instantiate(*t);
    ASSERT_TRUE(go);
    // Counting starts at 1 for the root and follows the first child down to the leaf, so 99
    // wrappers and the leaf make 100.
    int levels = 1;
    for (GameObject* g = go.Get(); !g->children().empty(); g = g->children().front().get())
        ++levels;
    EXPECT_EQ(levels, 100);
}
