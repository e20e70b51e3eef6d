// The picture list in content/resfile/image/README.md is what templates and colliders are made
// to: every name the pieces load must be in it and exist, at the size it states.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "tests/content_art/ArtFiles.h"

namespace {

struct Listed {
    int w, h;
    double unitsW, unitsH;
};

// Rows "| `name` | W × H | w × h | …" of the README's tables, by name.
std::map<std::string, Listed> ReadList() {
    std::map<std::string, Listed> rows;
    static const std::regex row(R"(^\| `([^`]+)` \| (\d+) × (\d+) \| ([\d.]+) × ([\d.]+) \|)");
    std::stringstream text(ArtFiles::ReadText(ArtFiles::ImageDir() / "README.md"));
    for (std::string line; std::getline(text, line);) {
        std::smatch m;
        if (std::regex_search(line, m, row))
            rows[m[1]] = {std::stoi(m[2]), std::stoi(m[3]), std::stod(m[4]), std::stod(m[5])};
    }
    return rows;
}

std::string Digits(const std::string& prefix, int from, int to) {
    std::string out;
    for (int i = from; i <= to; ++i)
        out += prefix + std::to_string(i) + " ";
    return out;
}

} // namespace

TEST(PictureListTest, EveryListedPictureExistsAtItsStatedSize) {
    std::map<std::string, Listed> rows = ReadList();
    ASSERT_GT(rows.size(), 90u) << "the README's picture table was not found";
    for (const auto& [name, row] : rows) {
        SCOPED_TRACE(name);
        int w = 0, h = 0;
        ASSERT_TRUE(ArtFiles::SvgSize(name, w, h)) << "missing or without a size";
        EXPECT_EQ(w, row.w);
        EXPECT_EQ(h, row.h);
        EXPECT_NEAR(row.unitsW, row.w / 100.0, 1e-9);
        EXPECT_NEAR(row.unitsH, row.h / 100.0, 1e-9);
    }
}

TEST(PictureListTest, EveryPictureIsListed) {
    std::map<std::string, Listed> rows = ReadList();
    for (const std::string& name : ArtFiles::SvgNames(true))
        EXPECT_TRUE(rows.count(name)) << name << " is not in the README";
}

TEST(PictureListTest, EveryNameThePiecesLoadIsListed) {
    // What the pieces ask the loader for: their own sprites, shaped pictures, numbers, latches,
    // and the first frame of each frame animation.
    std::string names = "ball0 ball1 ball2 ball3 Aim0 Aim1 springhead spring bomb bomb1 spikes door/1 "
                        "Switchoff Switchon fan1 bonus0 bonus1 glass1 wood0 glass0 stone0 "
                        "multiple/bao1/01 multiple/fan/01 multiple/door/01 ";
    names += Digits("multiple/num1/num1_", 0, 9) + Digits("wood", 0, 6) + Digits("Collider", 0, 6) +
             Digits("stone", 0, 6) + Digits("land", 0, 4) + Digits("glass", 0, 4);
    // Effect particles, hint pictures and the wind picture that templates and chapters name.
    names +=
        "pfx/sucessPfx pfx/transPfx_waike pfx/transPfx_to pfx/Bonus helpimg/tap helpimg/arrow helpimg/wind "
        "teleport/portal";
    std::map<std::string, Listed> rows = ReadList();
    std::stringstream list(names);
    for (std::string name; list >> name;) {
        EXPECT_TRUE(rows.count(name)) << name << " is not in the README";
        int w = 0, h = 0;
        EXPECT_TRUE(ArtFiles::SvgSize(name, w, h)) << name << " does not exist";
    }
}
