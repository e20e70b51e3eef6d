/*
 * Keeps one access token per client key in a file of its own. Save writes a temporary file next to
 * the real one and renames it over the old file only after every step has succeeded, so a reader
 * finds either the old token or the new one. Load checks size and content through
 * AccessToken::FromJson and removes a file that fails, which makes the next start begin without a
 * kept login.
 */
#include "sdk/account/TokenStore.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/io/FileIO.h"

namespace account {
namespace {
// Equals the 16384 bytes that AccessToken::FromJson accepts, so a larger file could not hold a
// valid token anyway.
constexpr size_t kMaxFileBytes = 16 * 1024;

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as failure, since retrying it could loop without end.
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}
} // namespace

bool TokenStore::IsUsableClientKey(const std::string& clientKey) {
    // Refusing a leading dot rules out ".." and hidden files; a slash fails the character test
    // below, so a key cannot name another folder.
    if (clientKey.empty() || clientKey.size() > 128 || clientKey[0] == '.') return false;
    for (char c : clientKey) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// The key goes into the path unchecked, so callers have to pass it through IsUsableClientKey
// first. Folder "/data/a" and key "demo" give "/data/a/demo.token". folder_ must stay declared
// before path_, which is built from it.
TokenStore::TokenStore(std::string folder, std::string clientKey)
    : folder_(std::move(folder)), path_(folder_ + "/" + clientKey + ".token") {}

std::optional<AccessToken> TokenStore::Load() const {
    if (!engine::FileIO::Exists(path_)) return std::nullopt;
    auto size = engine::FileIO::Size(path_);
    if (!size || *size > kMaxFileBytes) {
        engine::Log::Error("kept login file is unreadable or too large; it is dropped: " + path_);
        Clear();
        return std::nullopt;
    }
    auto text = engine::FileIO::ReadAllText(path_);
    // A failed read leaves the file in place, unlike the two cases that call Clear, so a later
    // Load can try again.
    if (!text) return std::nullopt;
    std::string why;
    auto token = AccessToken::FromJson(*text, why);
    if (!token) {
        engine::Log::Error("kept login file holds no token (" + why + "); it is dropped: " + path_);
        Clear();
        return std::nullopt;
    }
    // Someone widened the file's mode: narrow it again.
    struct stat st {};
    // 077 covers the group and other bits: mode 0644 leaves 044 and is narrowed, 0600 leaves 0 and
    // is not touched.
    if (::stat(path_.c_str(), &st) == 0 && (st.st_mode & 077) != 0) ::chmod(path_.c_str(), 0600);
    return token;
}

bool TokenStore::Save(const AccessToken& token) const {
    if (!engine::FileIO::CreateDirectory(folder_)) return false;
    ::chmod(folder_.c_str(), 0700);
    const std::string tmp = path_ + ".tmp";
    ::unlink(tmp.c_str());
    // The mode argument applies only to a file that open creates. O_EXCL makes open fail if the
    // name exists again after the unlink, so an existing file with wider rights is never reused.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        engine::Log::Error("cannot write the kept login " + tmp + ": " + std::strerror(errno));
        return false;
    }
    // The data is forced to disk before the rename; otherwise a crash could leave the final name
    // on an empty or partial file.
    bool ok = WriteAll(fd, token.ToJson()) && ::fsync(fd) == 0;
    // close stands first so that it runs even after a failed write and the descriptor is not
    // leaked.
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(tmp.c_str(), path_.c_str()) != 0) ok = false;
    if (!ok) {
        engine::Log::Error("cannot write the kept login " + path_ + ": " + std::strerror(errno));
        ::unlink(tmp.c_str());
    }
    return ok;
}

void TokenStore::Clear() const {
    if (engine::FileIO::Exists(path_)) engine::FileIO::Delete(path_);
}

} // namespace account
