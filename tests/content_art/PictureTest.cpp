// The board's pictures as content-build and the renderer will see them: well-formed SVG with a
// pixel size, rasterised by rsvg-convert to that size, layers and frames that line up, and
// shaped pictures the size of their collider table entries.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "tests/content_art/ArtFiles.h"
#include "tests/content_art/Spawn.h"
#include "tests/content_art/XmlCheck.h"

namespace fs = std::filesystem;

namespace {

// Gives a size as one string, such as "120x80", so a failed comparison prints both sizes in full.
// "no size" can never equal the size of a readable picture.
std::string Size(const std::string& name) {
    int w = 0, h = 0;
    if (!ArtFiles::SvgSize(name, w, h)) return "no size";
    return std::to_string(w) + "x" + std::to_string(h);
}

// Width, height and the number of pixels with any opacity, of a PNG file; false if unreadable.
bool PngFacts(const fs::path& png, int& w, int& h, long& visible) {
    SDL_Surface* loaded = IMG_Load(png.c_str());
    if (!loaded) return false;
    // RGBA32 fixes the byte order in memory on every platform, so byte 3 of each pixel is its
    // alpha whatever format the PNG was loaded in.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    // Freed before the null check, so the failure path releases it too.
    SDL_FreeSurface(loaded);
    if (!rgba) return false;
    w = rgba->w;
    h = rgba->h;
    visible = 0;
    for (int y = 0; y < h; ++y) {
        // Rows are found through pitch, which counts bytes and may be larger than 4 * w because of
        // padding.
        const Uint8* row = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch;
        // Only alpha from 9 of 255 upwards counts, so almost transparent haze does not make a
        // picture visible.
        for (int x = 0; x < w; ++x)
            visible += row[4 * x + 3] > 8;
    }
    SDL_FreeSurface(rgba);
    return true;
}

} // namespace

// Guards the parser the picture tests rely on: if it accepted broken text, their well-formedness
// checks would prove nothing. The table covers acceptance and refusal, and the document after it
// covers what a report contains.
TEST(XmlCheckTest, FindsWhatMakesADocumentBroken) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {R"(<svg a="1"><g><rect/></g><!-- c --></svg>)", true},
        {R"(<?xml version="1.0"?><svg xmlns="x"><path d='M0 0'/></svg>)", true},
        {R"(<svg><g></svg>)", false},          // unclosed inner element
        {R"(<svg><g></h></g></svg>)", false},  // end tag that does not match
        {R"(<svg width=10></svg>)", false},    // unquoted attribute
        {R"(<svg a="1" a="2"></svg>)", false}, // attribute twice
        {R"(<svg a="1"b="2"></svg>)", false},  // attributes run together
        {R"(<svg></svg><svg></svg>)", false},  // two roots
        {R"(<svg><!-- open </svg>)", false},   // comment never closed
        {R"(<svg><rect id="a"/><rect id="a"/></svg>)", false},
        {R"(text <svg></svg>)", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XmlCheck::Parse(c.text).ok, c.ok) << c.text;

    // References are gathered from both href="#a" and url(#b). Here "b" has no definition and the
    // parse still succeeds, so finding dangling references is left to the caller.
    XmlReport r =
        XmlCheck::Parse(R"x(<svg width="5"><defs><g id="a"/></defs><use href="#a" fill="url(#b)"/></svg>)x");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.rootName, "svg");
    EXPECT_EQ(r.rootAttributes.at("width"), "5");
    EXPECT_EQ(r.ids, (std::set<std::string>{"a"}));
    // Sorted so that the expectation does not depend on the order in which the parser collects
    // them.
    std::sort(r.references.begin(), r.references.end());
    EXPECT_EQ(r.references, (std::vector<std::string>{"a", "b"}));
}

TEST(PictureTest, EverySvgIsWellFormedWithAPixelSize) {
    std::vector<std::string> names = ArtFiles::SvgNames(false);
    // Without a lower bound, a wrong folder would give an empty list and the loop would pass
    // without checking a picture.
    ASSERT_GT(names.size(), 90u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        XmlReport r = XmlCheck::Parse(ArtFiles::ReadText(ArtFiles::SvgPath(name)));
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.rootName, "svg");
        // operator[] gives an empty string for an absent attribute, so a missing xmlns fails the
        // comparison instead of throwing as at() would.
        EXPECT_EQ(r.rootAttributes["xmlns"], "http://www.w3.org/2000/svg");
        int w = 0, h = 0;
        ASSERT_TRUE(ArtFiles::SvgSize(name, w, h)) << "width/height must be whole pixels";
        // Drawing units are pixels, so the picture is exactly as big as it says.
        std::ostringstream box;
        // A 120 by 80 picture needs exactly "0 0 120 80"; commas or decimals in the viewBox fail
        // even where they mean the same.
        box << "0 0 " << w << " " << h;
        EXPECT_EQ(r.rootAttributes["viewBox"], box.str());
        for (const std::string& ref : r.references)
            EXPECT_TRUE(r.ids.count(ref)) << "#" << ref << " is not defined";
    }
}

// Needs rsvg-convert on the search path; when it cannot be started, Run returns -1 and the first
// picture fails the test.
TEST(PictureTest, EverySvgRasterisesToItsSizeWithSomethingVisible) {
    fs::path dir = ArtFiles::TempDir("png");
    int n = 0;
    for (const std::string& name : ArtFiles::SvgNames(false)) {
        SCOPED_TRACE(name);
        // Files are numbered because picture names can contain "/", which would call for
        // subfolders that do not exist in dir.
        fs::path png = dir / ("p" + std::to_string(n++) + ".png");
        std::string err;
        ASSERT_EQ(Spawn::Run({"rsvg-convert", "-o", png.string(), ArtFiles::SvgPath(name).string()}, &err), 0)
            << err;
        int w = 0, h = 0, sw = 0, sh = 0;
        long visible = 0;
        ASSERT_TRUE(PngFacts(png, w, h, visible)) << IMG_GetError();
        ASSERT_TRUE(ArtFiles::SvgSize(name, sw, sh));
        EXPECT_EQ(w, sw);
        EXPECT_EQ(h, sh);
        // Even the faintest particle covers a good part of its frame.
        EXPECT_GT(visible, static_cast<long>(w) * h / 20);
    }
    fs::remove_all(dir);
}

TEST(PictureTest, LayersAndVariantsShareTheirFrame) {
    // Pictures shown on top of each other at one spot, or swapped on one sprite.
    const std::vector<std::vector<std::string>> groups = {
        {"Aim0", "Aim1"},
        {"ball0", "ball1", "ball2", "ball3", "ballgai"},
        {"Switchoff", "Switchon"},
        {"bomb", "bomb1"},
        {"bonus0", "bonus1"},
        {"bonuscd/ring", "bonuscd/ringbk"},
        {"multiple/num1/num1_0", "multiple/num1/num1_1", "multiple/num1/num1_2", "multiple/num1/num1_3",
         "multiple/num1/num1_4", "multiple/num1/num1_5", "multiple/num1/num1_6", "multiple/num1/num1_7",
         "multiple/num1/num1_8", "multiple/num1/num1_9"},
    };
    // The first name sets the size for its group, so matching it makes all members match each
    // other.
    for (const auto& group : groups) {
        for (const std::string& name : group)
            EXPECT_EQ(Size(name), Size(group.front())) << name;
    }
}

TEST(PictureTest, FrameAnimationsAreNumberedInPlayOrderAndLineUp) {
    struct Sequence {
        std::string dir;
        int minFrames, maxFrames;
        std::string alignedWith; // picture the frames lie over, "" when free
    } sequences[] = {
        {"multiple/bao1", 6, 10, ""},
        {"multiple/fan", 4, 8, "fan1"},
        {"multiple/door", 4, 8, "door/1"},
    };
    for (const Sequence& seq : sequences) {
        SCOPED_TRACE(seq.dir);
        std::vector<std::string> frames;
        // The added "/" ties the match to the folder itself, so a sibling whose name merely starts
        // the same is not taken in. Names arrive sorted from SvgNames, and the frames keep that
        // order.
        for (const std::string& name : ArtFiles::SvgNames(true))
            if (name.rfind(seq.dir + "/", 0) == 0) frames.push_back(name);
        // Stops here when there are too few frames, which also keeps frames.front() below from
        // being called on an empty list.
        ASSERT_GE(static_cast<int>(frames.size()), seq.minFrames);
        ASSERT_LE(static_cast<int>(frames.size()), seq.maxFrames);
        // The loader hands frames over in name order: 01, 02, … keeps that the numeric order.
        for (size_t i = 0; i < frames.size(); ++i) {
            // Index 0 gives "01" and index 9 gives "10". A gap shows as well: without 03, the
            // third frame is "04" where "03" is expected.
            const std::string number = (i + 1 < 10 ? "0" : "") + std::to_string(i + 1);
            EXPECT_EQ(frames[i], seq.dir + "/" + number);
            EXPECT_EQ(Size(frames[i]), Size(frames.front()));
        }
        if (!seq.alignedWith.empty()) {
            EXPECT_EQ(Size(frames.front()), Size(seq.alignedWith));
        }
    }
}

TEST(PictureTest, ShapedPicturesHaveTheSizeOfTheirColliderEntry) {
    fs::path table = fs::path(BP_SOURCE_DIR) / "content/resfile/config/colliderCfgSet.asset";
    // With exceptions turned off, bad JSON gives a discarded value. A missing file reads as "" and
    // ends the same way, so the test is skipped, not failed.
    nlohmann::json cfg = nlohmann::json::parse(ArtFiles::ReadText(table), nullptr, false);
    if (cfg.is_discarded() || !cfg.contains("dataSet")) GTEST_SKIP() << "no collider table at " << table;

    // Entry number → the pixel size of the shape it describes (box, circle or polygon bounds).
    std::map<int, std::string> entrySize;
    for (const auto& row : cfg["dataSet"]) {
        std::vector<std::pair<double, double>> points;
        // Points are separated by "|" and coordinates by a comma: "0.5,1|2" gives (0.5, 1) and (2,
        // 0), the missing second number counting as 0.
        std::stringstream pieces(row.value("szParam", ""));
        for (std::string piece; std::getline(pieces, piece, '|');) {
            if (piece.empty()) continue;
            size_t comma = piece.find(',');
            points.emplace_back(std::stod(piece.substr(0, comma)),
                                comma == std::string::npos ? 0.0 : std::stod(piece.substr(comma + 1)));
        }
        if (points.empty()) continue;
        long w = 0, h = 0;
        const int type = row.value("nType", 0);
        // One table unit is 100 pixels, so a box of "1.2,0.8" becomes 120x80.
        if (type == 1) {
            w = std::lround(points[0].first * 100), h = std::lround(points[0].second * 100);
        } else if (type == 2) {
            // The single number is a radius: 0.5 gives a diameter of 1 unit, hence 100x100.
            w = h = std::lround(points[0].first * 200);
        } else if (type == 3) {
            // The starting bounds are reversed and far out, so the first point replaces all four.
            // Only the extent counts, not where the polygon lies around its origin.
            double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
            for (auto [x, y] : points)
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            w = std::lround((x1 - x0) * 100), h = std::lround((y1 - y0) * 100);
        }
        // A type other than 1 to 3 is stored as "0x0", which no picture can match since SvgSize
        // demands positive numbers. If an entry number occurs twice, the later row wins.
        entrySize[row.value("collider", 0)] = std::to_string(w) + "x" + std::to_string(h);
    }
    // The entry each shape asks for, by kind.
    auto boardEntry = [](int shape) {
        // Shapes 1, 2, 3 and 4 use entries 4, 2, 3 and 5; shapes 0, 5 and 6 all share entry 1.
        return shape == 1 ? 4 : shape == 2 ? 2 : shape == 3 ? 3 : shape == 4 ? 5 : 1;
    };
    for (int shape = 0; shape <= 6; ++shape) {
        // The three kinds use the same entry for a shape, so their pictures must also agree with
        // each other in size.
        for (const char* prefix : {"wood", "Collider", "stone"}) {
            const std::string name = prefix + std::to_string(shape);
            ASSERT_TRUE(entrySize.count(boardEntry(shape))) << name;
            EXPECT_EQ(Size(name), entrySize[boardEntry(shape)]) << name;
        }
    }
    for (int shape = 0; shape <= 4; ++shape) {
        // Land shapes 0 to 4 use entries 6 to 10, glass shapes 0 to 4 entries 11 to 15. A missing
        // entry reads as "", which Size never returns, so it fails here.
        EXPECT_EQ(Size("land" + std::to_string(shape)), entrySize[shape + 6]) << "land" << shape;
        EXPECT_EQ(Size("glass" + std::to_string(shape)), entrySize[shape + 11]) << "glass" << shape;
    }
}
