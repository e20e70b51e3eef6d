#pragma once
#include <cstdint>
#include <string>

// The command line of the game. Unknown options and missing values are errors; --help is true
// to what is listed here.
struct GameOptions {
    bool help = false;
    bool headless = false;
    bool noRender = false;
    int64_t frames = -1; // -1: until the player quits
    std::string inputFile;
    std::string eventsFile;
    std::string contentDir;
    std::string localDir;
    std::string dataDir;
    std::string serverUrl;  // "" = start the embedded game server
    std::string accountUrl; // "" = the account service of the game server
    int chapter = 0;
    // Development play: the play scene with this chapter alone (no login, server or home).
    int playChapter = 0;
    std::string chapterFile; // play this chapter asset file instead of a packaged chapter
    bool emptyScene = false; // frames of an empty scene only (timing baseline)
    // The level editor: chapter N of the loose content, or a chapter file (made when missing).
    int editChapter = 0;
    std::string editFile;
    std::string solutionFile; // where the editor saves a recorded solution

    // Whether the run is the development play of one chapter.
    bool PlayMode() const { return playChapter > 0 || !chapterFile.empty(); }
    bool EditMode() const { return editChapter > 0 || !editFile.empty(); }

    // Chapter numbers are positive 32-bit integers.
    static constexpr int64_t kMaxChapter = 2147483647;

    // False (with `error` set) when the arguments cannot be used.
    bool Parse(int argc, char** argv, std::string& error);
    static const char* Usage();
};
