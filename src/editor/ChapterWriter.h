#pragma once
#include <string>

#include "src/level_records/ChapterCfg.h"

// Writes a chapter record as the chapter files are written by hand: the chapter-wide numbers on
// the first line, one object record a line, nType, szName, fXPos and fYPos always and every
// other field only when it differs from its default. Numbers take the parameter strings' float
// form; a number that is not finite is written as 0 (logged).
class ChapterWriter {
public:
    static std::string ToText(const ChapterCfg& cfg);
    // Writes the text to a temporary file beside `path` and renames it over `path`, so a failed
    // save leaves the old file whole. False with `error` set when it could not be written.
    static bool SaveFile(const ChapterCfg& cfg, const std::string& path, std::string& error);
};
