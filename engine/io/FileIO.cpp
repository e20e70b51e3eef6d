/*
 * Whole files are read, replaced, extended, listed and removed here through POSIX calls and
 * std::filesystem, with trouble reported by the return value and the log. Both whole-file writers
 * go through AtomicWrite, both readers through ReadWhole and both listings through List. Each
 * passes its own name along, so the log shows which public call failed. The only state kept
 * between calls is the counter that keeps temporary names apart.
 */
#include "engine/io/FileIO.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace engine {
namespace {
namespace fs = std::filesystem;

std::string Reason(int err) {
    return std::strerror(err);
}

void Fail(const char* op, const std::string& path, const std::string& why) {
    Log::Error(std::string("FileIO::") + op + ": '" + path + "': " + why);
}

// Loops because write may take fewer bytes than asked: with 10 bytes and a first write of 4, data
// moves on by 4 and 6 remain. EINTR means a signal came before anything was written, so the same
// range is tried again. Size 0 returns true at once.
bool WriteFully(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A name no other writer in this or another process picks at the same moment.
std::string TempNameFor(const fs::path& target) {
    static std::atomic<uint64_t> counter{0};
    // The process id separates processes and the counter separates calls within one. For save.dat
    // in process 42 the first name is .save.dat.tmp-42-0.
    std::string name = "." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                       std::to_string(counter.fetch_add(1));
    // The name stays in the target's folder because rename cannot move a file across file systems.
    return (target.parent_path() / name).string();
}

// A bare file name such as a.txt has an empty parent path, which means the current directory and
// is opened as ".".
void SyncFolder(const fs::path& folder) {
    // Makes the rename itself durable; a failure here does not undo the write, so it is not reported.
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The order matters: the data must be flushed before the rename, or a crash could leave the final
// name on incomplete content.
bool AtomicWrite(const std::string& path, const uint8_t* data, size_t size, const char* op) {
    if (path.empty()) {
        Fail(op, path, "empty path");
        return false;
    }
    fs::path target(path);
    // A path that ends in a slash, such as saves/, has no file name part.
    if (target.filename().empty()) {
        Fail(op, path, "path names a folder");
        return false;
    }
    std::error_code ec;
    if (fs::is_directory(target, ec)) {
        Fail(op, path, "path is a folder");
        return false;
    }
    std::string temp = TempNameFor(target);
    // O_EXCL makes the open fail if the name is already taken, so an existing file is not
    // overwritten.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        Fail(op, path, "cannot create temporary file: " + Reason(errno));
        return false;
    }
    bool ok = WriteFully(fd, data, size);
    // Saved at once because the calls below may overwrite errno; it is used only when ok is false.
    int err = errno;
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        err = errno;
    }
    // Close runs even after a failed write, so the descriptor is released, but its error counts
    // only if nothing failed earlier. The log then gives the first reason.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        Fail(op, path, Reason(err));
        return false;
    }
    SyncFolder(target.parent_path());
    return true;
}

// Reads a regular file whole; appends to out. Logs and returns false on failure.
template <typename Buffer> bool ReadWhole(const std::string& path, Buffer& out, const char* op) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Fail(op, path, Reason(errno));
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        Fail(op, path, Reason(err));
        return false;
    }
    // The type is taken from the open descriptor, so it describes the very file that is read
    // below.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        Fail(op, path, S_ISDIR(st.st_mode) ? "path is a folder" : "not a regular file");
        return false;
    }
    // The reported size only sets the reservation. The loop runs until read returns 0, so a file
    // that grows meanwhile, or reports size 0 yet has content, is still read to its end.
    out.reserve(static_cast<size_t>(st.st_size));
    char chunk[64 * 1024];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            Fail(op, path, Reason(err));
            return false;
        }
        if (n == 0) break;
        out.insert(out.end(), chunk, chunk + n);
    }
    ::close(fd);
    return true;
}

std::vector<std::string> List(const std::string& folder, bool recursive, bool wantFolders, const char* op) {
    std::vector<std::string> result;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        Fail(op, folder, ec ? ec.message() : "not a folder");
        return result;
    }
    auto take = [&](const fs::directory_entry& entry) {
        // A separate error code, so an entry whose type cannot be read is skipped without ending
        // the walk.
        std::error_code typeEc;
        bool match = wantFolders ? entry.is_directory(typeEc) : entry.is_regular_file(typeEc);
        if (match) result.push_back(entry.path().string());
    };
    if (recursive) {
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
        // A failed increment also turns the iterator into the end iterator; ec is what tells a
        // failure from a finished walk.
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            take(*it);
    } else {
        fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec))
            take(*it);
    }
    // A partial listing is dropped, so callers do not mistake it for the full one.
    if (ec) {
        Fail(op, folder, ec.message());
        result.clear();
        return result;
    }
    // Directory iteration has no specified order; sorting makes the result repeatable.
    std::sort(result.begin(), result.end());
    return result;
}
} // namespace

bool FileIO::Exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

bool FileIO::DirectoryExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

std::optional<uint64_t> FileIO::Size(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        Fail("Size", path, ec ? ec.message() : "not a regular file");
        return std::nullopt;
    }
    uint64_t size = fs::file_size(path, ec);
    if (ec) {
        Fail("Size", path, ec.message());
        return std::nullopt;
    }
    return size;
}

bool FileIO::Delete(const std::string& path) {
    if (path.empty()) {
        Fail("Delete", path, "empty path");
        return false;
    }
    std::error_code ec;
    // Does not follow links, so a link to a folder is removed as a link and its target stays.
    fs::file_status st = fs::symlink_status(path, ec);
    // Tested before ec, since a missing path may set ec too and must still count as success.
    if (st.type() == fs::file_type::not_found) return true;
    if (ec) {
        Fail("Delete", path, ec.message());
        return false;
    }
    if (fs::is_directory(st)) {
        Fail("Delete", path, "path is a folder");
        return false;
    }
    // ENOENT here means the file vanished after the check above, which is the wanted outcome.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        Fail("Delete", path, Reason(errno));
        return false;
    }
    return true;
}

bool FileIO::CreateDirectory(const std::string& path) {
    if (path.empty()) {
        Fail("CreateDirectory", path, "empty path");
        return false;
    }
    std::error_code ec;
    // The return value is ignored because it is false for a folder that already exists; the check
    // below decides.
    fs::create_directories(path, ec);
    std::error_code statEc;
    if (fs::is_directory(path, statEc)) return true;
    Fail("CreateDirectory", path, ec ? ec.message() : "a file is in the way");
    return false;
}

bool FileIO::DeleteDirectory(const std::string& path) {
    if (path.empty()) {
        Fail("DeleteDirectory", path, "empty path");
        return false;
    }
    std::error_code ec;
    fs::file_status st = fs::symlink_status(path, ec);
    if (st.type() == fs::file_type::not_found) return true;
    if (ec) {
        Fail("DeleteDirectory", path, ec.message());
        return false;
    }
    if (!fs::is_directory(st)) {
        Fail("DeleteDirectory", path, "not a folder");
        return false;
    }
    // Links found inside are removed themselves, not what they point to.
    fs::remove_all(path, ec);
    if (ec) {
        Fail("DeleteDirectory", path, ec.message());
        return false;
    }
    return true;
}

bool FileIO::WriteAllBytes(const std::string& path, std::span<const uint8_t> bytes) {
    return AtomicWrite(path, bytes.data(), bytes.size(), "WriteAllBytes");
}

bool FileIO::WriteAllText(const std::string& path, std::string_view text) {
    return AtomicWrite(path, reinterpret_cast<const uint8_t*>(text.data()), text.size(), "WriteAllText");
}

bool FileIO::AppendAllText(const std::string& path, std::string_view text) {
    // O_APPEND places each write at the current end of the file, even if it has grown since the
    // open.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        Fail("AppendAllText", path, Reason(errno));
        return false;
    }
    bool ok = WriteFully(fd, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) Fail("AppendAllText", path, Reason(err));
    return ok;
}

std::optional<std::vector<uint8_t>> FileIO::ReadAllBytes(const std::string& path) {
    std::vector<uint8_t> data;
    if (!ReadWhole(path, data, "ReadAllBytes")) return std::nullopt;
    return data;
}

std::optional<std::string> FileIO::ReadAllText(const std::string& path) {
    std::string text;
    if (!ReadWhole(path, text, "ReadAllText")) return std::nullopt;
    return text;
}

std::vector<std::string> FileIO::ListFiles(const std::string& folder, bool recursive) {
    return List(folder, recursive, false, "ListFiles");
}

std::vector<std::string> FileIO::ListDirectories(const std::string& folder) {
    return List(folder, false, true, "ListDirectories");
}

} // namespace engine
