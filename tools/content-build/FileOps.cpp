/*
 * Reads, compares, writes and copies files for the build so that unchanged targets are not
 * touched. New bytes are put in a temporary file next to the target and renamed into place, with
 * SameBytes deciding whether the target needs replacing. RemoveOthers then clears what a build no
 * longer produces. Failed reads and writes return false with a text in error for the caller to
 * log.
 */
#include "tools/content-build/FileOps.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The same folder as the target keeps the rename on one file system; across two it would fail.
fs::path TempBeside(const fs::path& file) {
    fs::path tmp = file;
    tmp += ".tmp";
    return tmp;
}

} // namespace

bool FileOps::ReadFile(const fs::path& file, std::vector<unsigned char>& out, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open " + file.string();
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reaching the end does not set badbit, so an empty file succeeds with out empty.
    if (in.bad()) {
        error = "cannot read " + file.string();
        return false;
    }
    return true;
}

// A missing or unopenable file counts as different, so callers go on to write the target.
bool FileOps::SameBytes(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    auto sa = fs::file_size(a, ec);
    if (ec) return false;
    auto sb = fs::file_size(b, ec);
    if (ec || sa != sb) return false;
    std::ifstream ia(a, std::ios::binary), ib(b, std::ios::binary);
    if (!ia || !ib) return false;
    return std::equal(std::istreambuf_iterator<char>(ia), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(ib), std::istreambuf_iterator<char>());
}

bool FileOps::ReplaceIfChanged(const fs::path& tmp, const fs::path& file, std::string& error) {
    std::error_code ec;
    if (SameBytes(tmp, file)) {
        fs::remove(tmp, ec);
        return true;
    }
    fs::rename(tmp, file, ec);
    if (ec) {
        error = "cannot replace " + file.string() + ": " + ec.message();
        // The message is built first because this call overwrites ec.
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

bool FileOps::WriteIfChanged(const fs::path& file, const std::string& bytes, std::string& error) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    fs::path tmp = TempBeside(file);
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so a full disk shows in the test below instead of going
        // unnoticed in the destructor.
        out.close();
        if (!out) {
            error = "cannot write " + tmp.string();
            fs::remove(tmp, ec);
            return false;
        }
    }
    return ReplaceIfChanged(tmp, file, error);
}

bool FileOps::CopyIfChanged(const fs::path& from, const fs::path& to, std::string& error) {
    // Compared before copying, so an unchanged source costs no temporary file.
    if (SameBytes(from, to)) return true;
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    fs::path tmp = TempBeside(to);
    fs::copy_file(from, tmp, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        error = "cannot copy " + from.string() + " to " + tmp.string() + ": " + ec.message();
        fs::remove(tmp, ec);
        return false;
    }
    fs::rename(tmp, to, ec);
    if (ec) {
        error = "cannot replace " + to.string() + ": " + ec.message();
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

int FileOps::RemoveOthers(const fs::path& dir, const std::set<std::string>& keep) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return 0;
    // Paths are collected first so that deleting does not disturb the running iteration.
    std::vector<fs::path> files, dirs;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Tested first because is_directory follows links; this way the link itself is removed and
        // its target stays.
        if (it->is_symlink(ec)) {
            files.push_back(it->path());
        } else if (it->is_directory(ec)) {
            dirs.push_back(it->path());
        } else {
            files.push_back(it->path());
        }
    }
    int removed = 0;
    for (const fs::path& f : files) {
        if (keep.count(f.lexically_relative(dir).generic_string())) continue;
        if (fs::remove(f, ec)) ++removed;
    }
    // Deepest first, so a parent is looked at after its children have gone.
    std::sort(dirs.begin(), dirs.end(),
              [](const fs::path& a, const fs::path& b) { return a.native().size() > b.native().size(); });
    // Folders with kept files are not empty and stay. Removed folders are not counted.
    for (const fs::path& d : dirs)
        if (fs::is_empty(d, ec)) fs::remove(d, ec);
    return removed;
}
