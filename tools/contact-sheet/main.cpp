/*
 * Turns a folder of chapter files into one contact sheet. The options are parsed, the chapters
 * found and sorted, the game is run for them in batches, and then each picture is placed in the
 * cell of its chapter's position in the list. The shots and the ok flags share that index, so the
 * list must keep its order once the runs begin. Failures are counted both while running and while
 * placing, and the total decides the exit status.
 */
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "tools/contact-sheet/ChapterShot.h"
#include "tools/contact-sheet/SheetImage.h"

namespace fs = std::filesystem;

namespace {

const char* kUsage =
    "usage: contact-sheet --game EXE --chapters DIR --out PNG [--work DIR] [--frame N] [--jobs N]\n"
    "\n"
    "Plays every chNNNN.asset of DIR headless with EXE, photographs frame N (default 110, just\n"
    "after the loading screen has gone) and writes one PNG grid of them, ten chapters (one home\n"
    "page) a row, each under its number, each at a quarter of the 1080 x 1920 screen. A chapter\n"
    "that could not be photographed (or whose picture still shows the loading screen) is a red\n"
    "cell.\n"
    "\n"
    "exit status: 0 every chapter pictured; 1 some failed (the sheet is still written); 2 bad options.\n";

struct Options {
    std::string game, chapters, out, work;
    int frame = 110, jobs = 4;
};

// The whole text has to be a number: "12x" stops from_chars before the end and fails. On failure
// out keeps its old value.
bool ToInt(const std::string& text, int lo, int hi, int& out) {
    int v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || ptr != text.data() + text.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Each option takes a value, so a last word standing alone is refused whatever it is.
        if (i + 1 >= argc) return false;
        const std::string value = argv[++i];
        if (arg == "--game")
            o.game = value;
        else if (arg == "--chapters")
            o.chapters = value;
        else if (arg == "--out")
            o.out = value;
        else if (arg == "--work")
            o.work = value;
        else if (arg == "--frame") {
            if (!ToInt(value, 1, 100000, o.frame)) return false;
        } else if (arg == "--jobs") {
            if (!ToInt(value, 1, 64, o.jobs)) return false;
        } else
            return false;
    }
    // For example, --out sheet.png keeps its runs in sheet.png.runs.
    if (o.work.empty()) o.work = o.out + ".runs";
    return !o.game.empty() && !o.chapters.empty() && !o.out.empty();
}

// The chapters of the folder in number order.
std::vector<ChapterShot> FindChapters(const Options& o) {
    std::vector<ChapterShot> shots;
    std::error_code ec;
    // If the folder cannot be opened, ec is set and the loop has nothing to visit; the list stays
    // empty and main exits with 2.
    for (const auto& e : fs::directory_iterator(o.chapters, ec)) {
        const std::string name = e.path().filename().string();
        int id = 0;
        char tail[8] = {};
        // "ch0012.asset" gives id 12 and tail "asset". The limit of 7 fits tail with its
        // terminator and is longer than "asset", so "ch0012.asset.meta" reads as "asset.m" and is
        // passed over.
        if (std::sscanf(name.c_str(), "ch%d.%7s", &id, tail) == 2 && std::strcmp(tail, "asset") == 0 &&
            id > 0)
            shots.emplace_back(id, e.path(), fs::path(o.work) / ("ch" + std::to_string(id)));
    }
    if (ec) engine::Log::Error("cannot list " + o.chapters + ": " + ec.message());
    // Directory order is unspecified, and this order decides the cells.
    std::sort(shots.begin(), shots.end(), [](const auto& a, const auto& b) { return a.Id() < b.Id(); });
    return shots;
}

// Runs the chapters `jobs` at a time; returns how many failed.
int TakeAll(std::vector<ChapterShot>& shots, const Options& o, std::vector<bool>& ok) {
    int failed = 0;
    // Ten chapters with 4 jobs run as 4, 4 and 2. A whole batch is started before any of it is
    // waited for, and the next begins only when the slowest run has ended.
    for (size_t first = 0; first < shots.size(); first += o.jobs) {
        const size_t last = std::min(shots.size(), first + o.jobs);
        std::vector<bool> started(last - first);
        for (size_t i = first; i < last; ++i)
            started[i - first] = shots[i].Start(o.game, o.frame);
        for (size_t i = first; i < last; ++i) {
            // Finish is skipped for a run that never started, so the message from Start is the one
            // logged.
            ok[i] = started[i - first] && shots[i].Finish();
            if (!ok[i]) {
                ++failed;
                engine::Log::Error("chapter " + std::to_string(shots[i].Id()) + ": " + shots[i].Error());
            }
        }
    }
    return failed;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << kUsage;
        return 0;
    }
    if (!Parse(argc, argv, o)) {
        std::cerr << kUsage;
        return 2;
    }
    std::vector<ChapterShot> shots = FindChapters(o);
    if (shots.empty()) {
        engine::Log::Error("no chapters in " + o.chapters);
        return 2;
    }
    std::vector<bool> ok(shots.size());
    int failed = TakeAll(shots, o, ok);

    IMG_Init(IMG_INIT_PNG);
    SheetImage sheet(static_cast<int>(shots.size()), SheetImage::kColumns, SheetImage::kCellWidth,
                     SheetImage::kCellHeight);
    if (!sheet.Ok()) return 1;
    // Place is called first for failed chapters too, with an empty path, to get their red cell.
    // They were counted in TakeAll, so only a picture that was taken but cannot be placed adds to
    // the count here.
    for (size_t i = 0; i < shots.size(); ++i)
        if (!sheet.Place(static_cast<int>(i), shots[i].Id(), ok[i] ? shots[i].Picture().string() : "") &&
            ok[i])
            ++failed;
    // Written whatever the number of failures, so a partly red sheet can still be looked at.
    const bool saved = sheet.Save(o.out);
    IMG_Quit();
    if (!saved) return 1;
    std::cout << "contact sheet of " << shots.size() << " chapters: " << fs::absolute(o.out).string() << "\n";
    return failed == 0 ? 0 : 1;
}
