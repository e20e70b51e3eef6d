// The shipped chapters, read as the game reads them: together they must show the player every
// kind of piece and every kind of motion.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/serialize/DataAsset.h"
#include "src/level_records/ChapterCfg.h"
#include "src/level_records/ParamMap.h"
#include "src/level_records/enObjType.h"

namespace {

namespace fs = std::filesystem;

struct Shipped {
    std::string file;
    std::shared_ptr<ChapterCfg> cfg;
};

std::vector<Shipped> ReadShipped() {
    engine::DataAsset::Register<ChapterCfg>();
    std::vector<Shipped> out;
    for (const auto& e : fs::directory_iterator(fs::path(BP_SOURCE_DIR) / "content" / "resfile" / "chapter")) {
        const std::string name = e.path().filename().string();
        if (e.path().extension() != ".asset") continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        out.push_back({name, engine::DataAsset::ParseAs<ChapterCfg>(text.str(), name)});
    }
    return out;
}

// The value of a motion key of a record, 0 when absent or not a number (no component then).
int MotionType(const ParamMap& params, const char* key) {
    int v = 0;
    if (const std::string* text = params.Find(key)) ParamMap::ParseInt(*text, v);
    return v;
}

TEST(ShippedChapters, EachIsAChapterNamedAfterItsId) {
    std::vector<Shipped> chapters = ReadShipped();
    ASSERT_FALSE(chapters.empty());
    for (const Shipped& s : chapters) {
        ASSERT_TRUE(s.cfg) << s.file << " is not a chapter record";
        EXPECT_EQ(s.cfg->FileName(), s.file) << "the id inside does not match the file name";
        EXPECT_FALSE(s.cfg->dataSet.empty()) << s.file;
    }
}

TEST(ShippedChapters, EveryKindAndEveryMotionAppears) {
    std::set<int> kinds;
    // motion key → the kinds of motion used
    std::map<std::string, std::set<int>> motions;
    for (const Shipped& s : ReadShipped()) {
        ASSERT_TRUE(s.cfg) << s.file;
        for (const ChapterData& d : s.cfg->dataSet) {
            kinds.insert(d.nType);
            ParamMap params = ParamMap::Parse(d.szParams);
            for (const char* key : {"move_tp", "rot_mt", "anima_tp"})
                if (int t = MotionType(params, key)) motions[key].insert(t);
        }
    }
    for (int k = EOT_Aim; k < EOT_Max; ++k)
        EXPECT_TRUE(kinds.count(k)) << "no chapter has a " << ObjTypeClassName(k);
    const std::map<std::string, std::set<int>> wanted = {
        {"move_tp", {1, 2}},       // Mover: onward, back and forth
        {"rot_mt", {1, 2, 3, 4}},  // Rotater: clockwise, counter-clockwise, fixed arc, pendulum
        {"anima_tp", {1, 2}},      // Animer: from the start, on a tap
    };
    for (const auto& [key, types] : wanted)
        for (int t : types)
            EXPECT_TRUE(motions[key].count(t)) << "no chapter has " << key << ":" << t;
}

} // namespace
