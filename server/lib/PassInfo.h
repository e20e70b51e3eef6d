#pragma once
// The pass information of one chapter as the client sends it: the coin part (one byte per group
// of eight coin flags, bit j of byte g = coin 8g + j + 1, no trailing zero byte), "|", the stars.
#include <optional>
#include <string>
#include <string_view>

#include "server/lib/Storage.h"

namespace gamesvr {

class PassInfo {
public:
    static constexpr std::size_t kMaxCoinBytes = 32; // 256 coins: far more than a chapter holds
    static constexpr int kMaxStars = 3;

    // The pass of chapter chID, or nothing when text is not in the exact format.
    static std::optional<StoredPass> Parse(std::string_view text, int chID);
    static std::string Format(const StoredPass& pass);
    // The best of two passes of one chapter: the most stars, the union of the coins.
    static StoredPass Merge(const StoredPass& kept, const StoredPass& pass);
    // Whether storing pass would change what kept holds.
    static bool Improves(const StoredPass& kept, const StoredPass& pass);
    // The chapter information reply: furthest ":" then chapters 1..last passed joined by "_".
    static std::string FormatProgress(const Progress& progress);
};

} // namespace gamesvr
