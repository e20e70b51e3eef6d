/*
 * Produces random tokens and SHA-256 digests as lowercase hex through OpenSSL, and checks that a
 * text has that form. RandomHex and Sha256Hex share ToHex, so the output of either passes
 * IsLowerHex when the digit count matches.
 */
#include "server/lib/Secrets.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <vector>

namespace gamesvr {

namespace {
std::string ToHex(const unsigned char* data, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        // High half first: byte 0xA7 becomes "a7".
        out += kDigits[data[i] >> 4];
        out += kDigits[data[i] & 15];
    }
    return out;
}
} // namespace

std::optional<std::string> Secrets::RandomHex(std::size_t bytes) {
    std::vector<unsigned char> buf(bytes);
    // The result has twice as many digits as bytes asked for. On failure nothing is returned, so
    // callers must handle having no token.
    if (RAND_bytes(buf.data(), static_cast<int>(buf.size())) != 1) return std::nullopt;
    return ToHex(buf.data(), buf.size());
}

std::string Secrets::Sha256Hex(std::string_view text) {
    // Fetched once: EVP_sha256() looks the implementation up on every use, under a lock that every
    // request thread checking its session cookie would share.
    static EVP_MD* const fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    const EVP_MD* md = fetched ? fetched : EVP_sha256();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, md, nullptr);
    return ToHex(digest, size);
}

// The length must match exactly and uppercase digits fail; a SHA-256 digest needs digits = 64.
bool Secrets::IsLowerHex(std::string_view text, std::size_t digits) {
    if (text.size() != digits) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

} // namespace gamesvr
