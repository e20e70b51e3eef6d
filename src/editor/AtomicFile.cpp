/*
 * Puts the new text into a temporary file and lets a rename swap it in, removing the temporary
 * file when a later step fails.
 */
#include "src/editor/AtomicFile.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

bool AtomicFile::Write(const std::string& path, const std::string& text, std::string& error) {
    namespace fs = std::filesystem;
    // In the target's own directory, so the rename stays within one file system; the process id
    // keeps two running editors from sharing a name.
    const fs::path temp = path + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = "cannot write " + temp.string();
            return false;
        }
        out << text;
        // Flushing brings out write errors, such as a full disk, before the old file is replaced.
        // The inner block then closes the stream ahead of the rename.
        if (!out.flush()) {
            error = "writing " + temp.string() + " failed";
            out.close();
            std::error_code ec;
            fs::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        error = "cannot replace " + path + ": " + ec.message();
        fs::remove(temp, ec);
        return false;
    }
    return true;
}
