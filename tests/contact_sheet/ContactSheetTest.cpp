// The contact sheet tool plays every chapter headless and writes one grid picture of their starts.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/content_art/Spawn.h"
#include "tests/support/TempDir.h"
#include "tools/contact-sheet/SheetImage.h"

namespace fs = std::filesystem;

namespace {

using Surface = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

Surface LoadRgba(const std::string& path) {
    Surface loaded(IMG_Load(path.c_str()), SDL_FreeSurface);
    if (!loaded) return Surface(nullptr, SDL_FreeSurface);
    return Surface(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0), SDL_FreeSurface);
}

struct Rgb {
    Uint8 r, g, b;
    bool operator<(const Rgb& o) const { return std::tie(r, g, b) < std::tie(o.r, o.g, o.b); }
};

Rgb At(const SDL_Surface* s, int x, int y) {
    const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
    return {p[0], p[1], p[2]};
}

// The distinct colours of a grid of sample points over the rectangle.
std::set<Rgb> Colours(const SDL_Surface* s, const SDL_Rect& r) {
    std::set<Rgb> out;
    for (int y = r.y; y < r.y + r.h; y += 8)
        for (int x = r.x; x < r.x + r.w; x += 8)
            out.insert(At(s, x, y));
    return out;
}

bool HasLabelDots(const SDL_Surface* s, const SDL_Rect& cell) {
    for (int y = cell.y - 40; y < cell.y; ++y)
        for (int x = cell.x; x < cell.x + 60; ++x) {
            Rgb c = At(s, x, y);
            if (c.r > 200 && c.g > 200 && c.b > 200) return true;
        }
    return false;
}

std::vector<int> ChapterIds(const fs::path& dir) {
    std::vector<int> ids;
    for (const auto& e : fs::directory_iterator(dir)) {
        int id = 0;
        if (std::sscanf(e.path().filename().string().c_str(), "ch%d.asset", &id) == 1) ids.push_back(id);
    }
    return ids;
}

int RunSheet(const fs::path& chapters, const TempDir& tmp, std::string& log) {
    return Spawn::Run({BP_SHEET_EXE, "--game", BP_GAME_EXE, "--chapters", chapters.string(), "--out",
                       tmp / "sheet.png", "--work", tmp / "runs", "--jobs", "2"},
                      &log);
}

class ContactSheet : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG, 0); }
    void TearDown() override { IMG_Quit(); }
};

// Every shipped chapter gets a cell holding its board, under a number; the sheet is exactly one
// grid of that many cells.
TEST_F(ContactSheet, PicturesEveryShippedChapter) {
    const fs::path chapters = fs::path(BP_SOURCE_DIR) / "content" / "resfile" / "chapter";
    const int n = static_cast<int>(ChapterIds(chapters).size());
    ASSERT_GT(n, 0);
    TempDir tmp;
    std::string log;
    ASSERT_EQ(RunSheet(chapters, tmp, log), 0) << log;
    Surface sheet = LoadRgba(tmp / "sheet.png");
    ASSERT_TRUE(sheet) << IMG_GetError();

    SheetImage layout(n, SheetImage::kColumns, SheetImage::kCellWidth, SheetImage::kCellHeight);
    const SDL_Rect last = layout.Cell(n - 1);
    const SDL_Rect first = layout.Cell(0);
    EXPECT_EQ(sheet->h, last.y + last.h + first.x) << "one row per ten chapters";
    EXPECT_EQ(sheet->w, layout.Cell(std::min(n, SheetImage::kColumns) - 1).x + first.w + first.x);
    for (int i = 0; i < n; ++i) {
        const SDL_Rect cell = layout.Cell(i);
        // A board picture, not a flat fill (the red cell of a failed chapter is flat).
        EXPECT_GT(Colours(sheet.get(), cell).size(), 8u) << "cell " << i;
        EXPECT_TRUE(HasLabelDots(sheet.get(), cell)) << "no number over cell " << i;
    }
}

// A chapter the game cannot play leaves a red cell and a failing exit status; the others are
// still pictured and the sheet is still written.
TEST_F(ContactSheet, BrokenChapterIsARedCell) {
    TempDir tmp;
    const fs::path chapters = tmp / "chapters";
    fs::create_directories(chapters);
    fs::copy_file(fs::path(BP_SOURCE_DIR) / "content" / "resfile" / "chapter" / "ch0001.asset",
                  chapters / "ch0001.asset");
    std::ofstream(chapters / "ch0002.asset") << "{\"$type\":\"ChapterCfg\",\"dataSet\":[{\"nType\":";
    std::ofstream(chapters / "notes.txt") << "not a chapter";
    std::string log;
    EXPECT_EQ(RunSheet(chapters, tmp, log), 1) << log;
    EXPECT_NE(log.find("chapter 2"), std::string::npos) << log;
    Surface sheet = LoadRgba(tmp / "sheet.png");
    ASSERT_TRUE(sheet) << IMG_GetError();

    SheetImage layout(2, SheetImage::kColumns, SheetImage::kCellWidth, SheetImage::kCellHeight);
    EXPECT_GT(Colours(sheet.get(), layout.Cell(0)).size(), 8u);
    const std::set<Rgb> broken = Colours(sheet.get(), layout.Cell(1));
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_GT(broken.begin()->r, 120);
    EXPECT_LT(broken.begin()->g, 60);
    EXPECT_EQ(sheet->w, layout.Cell(1).x + layout.Cell(1).w + layout.Cell(0).x) << "two cells, no more";
}

// Bad options are refused with the usage text, before any game is started.
TEST_F(ContactSheet, RefusesBadOptions) {
    TempDir tmp;
    const std::vector<std::vector<std::string>> cases = {
        {BP_SHEET_EXE},
        {BP_SHEET_EXE, "--game", BP_GAME_EXE, "--chapters", tmp.path()},
        {BP_SHEET_EXE, "--game", BP_GAME_EXE, "--chapters", tmp.path(), "--out", tmp / "s.png", "--frame", "0"},
        {BP_SHEET_EXE, "--game", BP_GAME_EXE, "--chapters", tmp.path(), "--out", tmp / "s.png", "--jobs", "4x"},
        {BP_SHEET_EXE, "--game", BP_GAME_EXE, "--chapters", tmp.path(), "--out", tmp / "s.png", "--what", "1"},
        {BP_SHEET_EXE, "--game", BP_GAME_EXE, "--chapters", tmp.path(), "--out"},
    };
    for (const auto& argv : cases) {
        std::string log;
        EXPECT_EQ(Spawn::Run(argv, &log), 2) << argv.size() << " arguments";
        EXPECT_NE(log.find("usage:"), std::string::npos) << log;
    }
    // A folder without chapters is an error too, and no sheet is written.
    std::string log;
    EXPECT_EQ(Spawn::Run({BP_SHEET_EXE, "--game", BP_GAME_EXE, "--chapters", tmp.path(), "--out", tmp / "s.png"},
                         &log),
              2);
    EXPECT_FALSE(fs::exists(tmp / "s.png"));
}

} // namespace
