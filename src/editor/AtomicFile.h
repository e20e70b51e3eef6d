#pragma once
#include <string>

// Writes a whole file through a temporary file beside it and a rename, so a failed write leaves
// the old file whole. False with `error` set when it could not be written.
class AtomicFile {
public:
    static bool Write(const std::string& path, const std::string& text, std::string& error);
};
