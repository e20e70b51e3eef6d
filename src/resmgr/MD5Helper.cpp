/*
 * Computes MD5 digests of memory, files and streams through one small wrapper, Running, whose
 * steps must go Begin, Add as often as needed, then End. Files and streams are fed in chunks, so
 * their size does not decide how much memory is used. The text functions build on the raw digests
 * and ToHex. The file and stream paths report failures through Fail, which logs the cause and
 * copies it to the caller's error text.
 */
#include "src/resmgr/MD5Helper.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <istream>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <vector>

#include "engine/core/Log.h"

namespace libCommon {
namespace {

constexpr const char* kFileFailPrefix = "GetMD5HashFromFile() fail,error:";
// Large enough that the digest, not the system calls, sets the pace on a big file.
constexpr size_t kReadChunk = 256 * 1024;

// The fetched description is kept for the life of the process and not freed. A failed fetch leaves
// the pointer null, so the next call tries again.
const EVP_MD* SharedMd5() {
    static std::mutex lock;
    static const EVP_MD* md = nullptr;
    std::lock_guard<std::mutex> guard(lock);
    if (!md) md = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return md;
}

struct CtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using CtxPtr = std::unique_ptr<EVP_MD_CTX, CtxFree>;

// One running digest; false from any step means libcrypto refused.
class Running {
public:
    // Must succeed before Add or End, which use the context without checking it. Calling it again
    // replaces the context and starts a new digest.
    bool Begin() {
        const EVP_MD* md = SharedMd5();
        if (!md) return false;
        ctx_.reset(EVP_MD_CTX_new());
        return ctx_ && EVP_DigestInit_ex(ctx_.get(), md, nullptr) == 1;
    }
    bool Add(const void* data, size_t size) { return EVP_DigestUpdate(ctx_.get(), data, size) == 1; }
    // The length check makes sure that the whole 16-byte array was filled.
    bool End(MD5Helper::Digest& out) {
        unsigned int len = 0;
        return EVP_DigestFinal_ex(ctx_.get(), out.data(), &len) == 1 && len == out.size();
    }

private:
    CtxPtr ctx_;
};

// The empty result lets functions that return text end with "return Fail(...)"; those that return
// bool ignore it and return false themselves.
std::string Fail(const std::string& cause, std::string* error) {
    std::string text = kFileFailPrefix + cause;
    engine::Log::Error(text);
    if (error) *error = text;
    return {};
}

} // namespace

bool MD5Helper::ComputeDigest(const void* data, size_t size, Digest& out) {
    Running md5;
    if (!md5.Begin() || !md5.Add(data, size) || !md5.End(out)) {
        engine::Log::Error("libcrypto MD5 unavailable by MD5Helper");
        return false;
    }
    return true;
}

bool MD5Helper::ComputeFileDigest(const std::string& fileName, Digest& out, std::string* error) {
    int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Fail(std::string(std::strerror(errno)) + " (" + fileName + ")", error);
        return false;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    Running md5;
    if (!md5.Begin()) {
        ::close(fd);
        Fail("libcrypto MD5 unavailable", error);
        return false;
    }
    std::vector<unsigned char> buf(kReadChunk);
    // A read may return less than a full buffer, so only got bytes are added and the loop runs
    // until read gives 0. An empty file leaves at once and gets the digest of zero bytes.
    for (;;) {
        ssize_t got = ::read(fd, buf.data(), buf.size());
        if (got == 0) break;
        if (got < 0) {
            // A signal interrupted the read before any data came; this is no error, so the read is
            // repeated.
            if (errno == EINTR) continue;
            // The error text is taken before close, which may change errno.
            std::string cause = std::string(std::strerror(errno)) + " (" + fileName + ")";
            ::close(fd);
            Fail(cause, error);
            return false;
        }
        if (!md5.Add(buf.data(), static_cast<size_t>(got))) {
            ::close(fd);
            Fail("libcrypto MD5 update failed", error);
            return false;
        }
    }
    ::close(fd);
    if (!md5.End(out)) {
        Fail("libcrypto MD5 final failed", error);
        return false;
    }
    return true;
}

std::string MD5Helper::ToHex(const Digest& digest) {
    static const char* kDigits = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (unsigned char b : digest) {
        // High half first, with leading zeros kept: 0x0A becomes "0a".
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 0xF]);
    }
    return text;
}

std::string MD5Helper::GetMD5Value(const std::string& value) {
    Digest d{};
    if (!ComputeDigest(value.data(), value.size(), d)) return {};
    return ToHex(d);
}

std::string MD5Helper::GetMD5HashFromFile(const std::string& fileName, std::string* error) {
    Digest d{};
    if (!ComputeFileDigest(fileName, d, error)) return {};
    return ToHex(d);
}

std::string MD5Helper::GetMD5HashFromFile(std::istream& stream, std::string* error) {
    if (!stream.good()) return Fail("stream not readable", error);
    Running md5;
    if (!md5.Begin()) return Fail("libcrypto MD5 unavailable", error);
    std::vector<char> buf(kReadChunk);
    while (stream) {
        stream.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        std::streamsize got = stream.gcount();
        // The last read often comes up short and sets the end and fail flags, yet its bytes still
        // count; gcount tells how many there are.
        if (got > 0 && !md5.Add(buf.data(), static_cast<size_t>(got)))
            return Fail("libcrypto MD5 update failed", error);
    }
    // Only the bad flag means a real read error here, because the fail flag is also set by an
    // ordinary short read at the end.
    if (stream.bad()) return Fail("stream read error", error);
    Digest d{};
    if (!md5.End(d)) return Fail("libcrypto MD5 final failed", error);
    return ToHex(d);
}

} // namespace libCommon
