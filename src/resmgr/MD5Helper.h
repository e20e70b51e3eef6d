#pragma once
#include <array>
#include <cstddef>
#include <iosfwd>
#include <string>

namespace libCommon {

// MD5 digests on libcrypto. The digest description is fetched once, under a lock, at first use
// and shared by every caller afterwards; each call has its own context, so any thread may call.
// Text results are the fixed-width form: each digest byte as two lower-case hexadecimal digits.
class MD5Helper {
public:
    using Digest = std::array<unsigned char, 16>;

    // MD5 of the text's bytes as stored (UTF-8). Returns "" only if libcrypto itself fails.
    static std::string GetMD5Value(const std::string& value);

    // MD5 of the whole file. On failure returns "" and logs the error
    // "GetMD5HashFromFile() fail,error:" + cause; `error`, when given, receives that same text.
    static std::string GetMD5HashFromFile(const std::string& fileName, std::string* error = nullptr);
    // MD5 of everything left in the stream, read to its end. Failure as above.
    static std::string GetMD5HashFromFile(std::istream& stream, std::string* error = nullptr);

    // Raw digests for callers that format them their own way. Return false (and log) on failure.
    static bool ComputeDigest(const void* data, size_t size, Digest& out);
    static bool ComputeFileDigest(const std::string& fileName, Digest& out, std::string* error = nullptr);

    // Fixed-width lower-case hexadecimal text of a digest (32 characters).
    static std::string ToHex(const Digest& digest);
};

} // namespace libCommon

namespace resmgr {
using libCommon::MD5Helper;
}
