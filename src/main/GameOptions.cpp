/*
 * Turns the command line into a GameOptions record and refuses options that cannot go together.
 * Parse first loops over the arguments and checks each value by itself, then tests the
 * combinations, which has to wait for the end because options may come in any order. The first
 * problem ends it with one message in error, and the fields read so far stay set, so the record is
 * of use only after true. Play and edit mode are not stored: PlayMode and EditMode derive them
 * from the fields.
 */
#include "src/main/GameOptions.h"

#include <charconv>
#include <cstring>

namespace {
// True only when the whole text is one decimal number that fits 64 bits: "12" gives 12, while "",
// "+5", " 7" and "12x" are refused. For "12x" out already holds 12 when false comes back, so
// callers must go by the result and not by out.
bool ToInt(const char* text, int64_t& out) {
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && ptr == end;
}

bool IsHttpUrl(const std::string& url) {
    for (const char* scheme : {"http://", "https://"}) {
        const size_t n = std::strlen(scheme);
        if (url.size() > n && url.compare(0, n, scheme) == 0) return true;
    }
    return false;
}
} // namespace

// The text is written by hand and not built from the names Parse compares, so a new option has to
// be added in both places.
const char* GameOptions::Usage() {
    return "usage: ballpuzzle [options]\n"
           "With no options: the whole game in a window (start-up, login, a game server started\n"
           "inside the game, resource update, then play).\n"
           "  --help            show this text\n"
           "  --headless        no window; virtual clock; software drawing offscreen at 1080x1920\n"
           "  --no-render       with --headless: draw nothing\n"
           "  --frames N        stop after N frames\n"
           "  --input FILE      scripted input (lines: F press X Y | F release X Y | F move X Y |\n"
           "                    F tapworld X Y | F key NAME | F text TEXT | F screenshot PATH |\n"
           "                    F quit; NAME: escape lctrl s r f11 z y p q e minus equals delete\n"
           "                    backspace return left right up down)\n"
           "  --events FILE     write what happens as JSON lines (scene loaded, login result,\n"
           "                    dialog shown, request sent/answered, download progress, hand\n"
           "                    over, chapter loaded, won, lost), one object a line with its\n"
           "                    frame number\n"
           "  --data-dir DIR    data folder (cache, preferences, kept login, the embedded\n"
           "                    server's database)\n"
           "  --server URL      use the game server at URL (http:// or https://) instead of\n"
           "                    starting one inside the game on 127.0.0.1\n"
           "  --account-server URL\n"
           "                    account service for the login (default: the game server)\n"
           "  --content DIR     packaged content folder (default: the build's or install's\n"
           "                    StreamingAssets)\n"
           "  --local DIR       loose content files instead of the package: DIR holds resfile/\n"
           "                    (the source tree's content/ folder)\n"
           "  --play-chapter N  development play: the play scene with chapter N only, no login,\n"
           "                    server or home\n"
           "  --empty-scene     run frames of one empty scene and nothing else (a baseline for\n"
           "                    timing the start)\n"
           "  --chapter-file FILE\n"
           "                    development play of this chapter asset file (ChapterCfg JSON)\n"
           "  --edit N          the level editor on chapter N of the loose content\n"
           "                    (DIR/resfile/chapter of --local DIR, default ./content)\n"
           "  --edit-file FILE  the level editor on this chapter file (a new empty chapter\n"
           "                    when it does not exist); pieces come from --local DIR\n"
           "  --solution FILE   with --edit/--edit-file: where a solution recorded in a\n"
           "                    play-test is saved (default: tests/play/solutions/ for a chapter\n"
           "                    of the source tree's content, else beside the chapter, .txt)\n";
}

bool GameOptions::Parse(int argc, char** argv, std::string& error) {
    // argv[0] is the program's name, so options start at 1. When an option is repeated the last
    // value stays: "--edit 3 --edit 5" edits chapter 5.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Fetches the value that follows the current option. It captures i by reference, so the
        // loop goes on behind the value and does not read it as an option.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            // The next argument is taken as it stands, so "--frames -5" gets as far as the range
            // check below.
            out = argv[++i];
            return true;
        };
        std::string text;
        // Help only sets a flag; the remaining arguments are still read and checked.
        if (arg == "--help" || arg == "-h")
            help = true;
        else if (arg == "--headless")
            headless = true;
        else if (arg == "--no-render")
            noRender = true;
        else if (arg == "--frames") {
            if (!value(text)) return false;
            // Zero is a valid count. The -1 for "no limit" cannot be typed, it is only the default
            // of the field.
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
        } else if (arg == "--events") {
            if (!value(eventsFile)) return false;
        } else if (arg == "--server") {
            if (!value(serverUrl)) return false;
            // An empty value fails here too, so an empty serverUrl in the later tests means the
            // option was not given.
            if (!IsHttpUrl(serverUrl)) {
                error = "--server needs an http:// or https:// URL, not '" + serverUrl + "'";
                return false;
            }
        } else if (arg == "--account-server") {
            if (!value(accountUrl)) return false;
            if (!IsHttpUrl(accountUrl)) {
                error = "--account-server needs an http:// or https:// URL, not '" + accountUrl + "'";
                return false;
            }
        } else if (arg == "--local") {
            if (!value(localDir)) return false;
        } else if (arg == "--empty-scene") {
            emptyScene = true;
        } else if (arg == "--chapter-file") {
            if (!value(chapterFile)) return false;
        } else if (arg == "--edit") {
            if (!value(text)) return false;
            int64_t n = 0;
            // Reading into 64 bits lets 2147483648 arrive whole and fail the upper bound, which
            // keeps the cast below from losing anything. A number too long even for 64 bits fails
            // in ToInt.
            if (!ToInt(text.c_str(), n) || n < 1 || n > kMaxChapter) {
                error = "--edit needs a chapter number from 1 to " + std::to_string(kMaxChapter) + ", not '" + text +
                        "'";
                return false;
            }
            editChapter = static_cast<int>(n);
        } else if (arg == "--edit-file") {
            if (!value(editFile)) return false;
        } else if (arg == "--solution") {
            if (!value(solutionFile)) return false;
        } else if (arg == "--play-chapter") {
            if (!value(text)) return false;
            int64_t n = 0;
            // The lower bound keeps 0 free to mean "no chapter given", which is what PlayMode
            // relies on.
            if (!ToInt(text.c_str(), n) || n < 1 || n > kMaxChapter) {
                error = "--play-chapter needs a chapter number from 1 to " + std::to_string(kMaxChapter) +
                        ", not '" + text + "'";
                return false;
            }
            playChapter = static_cast<int>(n);
        } else {
            // Names are compared whole, so "--frames=10" ends up here; a value has to be an
            // argument of its own.
            error = "unknown option '" + arg + "'";
            return false;
        }
    }
    // From here on only fields are compared. A field at its default counts as an option not given.
    if (!localDir.empty() && !contentDir.empty()) {
        error = "--local and --content name two content sources; use one";
        return false;
    }
    if (playChapter > 0 && !chapterFile.empty()) {
        error = "--play-chapter and --chapter-file both name the chapter to play; use one";
        return false;
    }
    // PlayMode covers both ways of naming a chapter to play. The clash with the editor is caught
    // by the editor's own test further down.
    if (emptyScene && (PlayMode() || !serverUrl.empty() || !accountUrl.empty())) {
        error = "--empty-scene runs nothing else; drop the other run options";
        return false;
    }
    if (PlayMode() && (!serverUrl.empty() || !accountUrl.empty())) {
        error = "development play (--play-chapter, --chapter-file) uses no server; drop --server";
        return false;
    }
    if (editChapter > 0 && !editFile.empty()) {
        error = "--edit and --edit-file both name the chapter to edit; use one";
        return false;
    }
    // localDir is not in this list because the editor takes its loose content from there.
    if (EditMode() && (PlayMode() || emptyScene || !serverUrl.empty() || !accountUrl.empty() ||
                       !contentDir.empty())) {
        error = "the editor (--edit, --edit-file) works on loose files alone; drop the play, server and "
                "--content options";
        return false;
    }
    // The editor is the only user of this path, so it is refused elsewhere instead of being
    // silently ignored.
    if (!solutionFile.empty() && !EditMode()) {
        error = "--solution belongs to the editor (--edit, --edit-file)";
        return false;
    }
    if (noRender && !headless) {
        error = "--no-render works only with --headless";
        return false;
    }
    return true;
}
