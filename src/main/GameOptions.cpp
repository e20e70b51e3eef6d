#include "src/main/GameOptions.h"

#include <charconv>
#include <cstring>

namespace {
bool ToInt(const char* text, int64_t& out) {
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && ptr == end;
}
} // namespace

const char* GameOptions::Usage() {
    return "usage: ballpuzzle [options]\n"
           "  --help            show this text\n"
           "  --headless        no window; virtual clock; software drawing offscreen at 1080x1920\n"
           "  --no-render       with --headless: draw nothing\n"
           "  --frames N        stop after N frames\n"
           "  --input FILE      scripted input (lines: F press X Y | F release X Y | F move X Y |\n"
           "                    F tapworld X Y | F key escape | F screenshot PATH | F quit)\n"
           "  --data-dir DIR    data folder (cache, preferences)\n"
           "  --content DIR     packaged content folder\n";
}

bool GameOptions::Parse(int argc, char** argv, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "--help" || arg == "-h") help = true;
        else if (arg == "--headless") headless = true;
        else if (arg == "--no-render") noRender = true;
        else if (arg == "--frames") {
            if (!value(text)) return false;
            if (!ToInt(text.c_str(), frames) || frames < 0) {
                error = "--frames needs a whole number of frames, not '" + text + "'";
                return false;
            }
        } else if (arg == "--input") {
            if (!value(inputFile)) return false;
        } else if (arg == "--data-dir") {
            if (!value(dataDir)) return false;
        } else if (arg == "--content") {
            if (!value(contentDir)) return false;
        } else {
            error = "unknown option '" + arg + "'";
            return false;
        }
    }
    if (noRender && !headless) {
        error = "--no-render works only with --headless";
        return false;
    }
    return true;
}
