#pragma once
// Random identifiers from the system's CSPRNG and the digests under which they are stored.
#include <optional>
#include <string>
#include <string_view>

namespace gamesvr {

class Secrets {
public:
    // 2 * bytes lower-case hex digits from OpenSSL's RAND_bytes; nothing when it fails.
    static std::optional<std::string> RandomHex(std::size_t bytes);
    static std::string Sha256Hex(std::string_view text);
    static bool IsLowerHex(std::string_view text, std::size_t digits);
};

} // namespace gamesvr
