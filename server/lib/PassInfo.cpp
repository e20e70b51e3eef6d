#include "server/lib/PassInfo.h"

#include <algorithm>

namespace gamesvr {

std::optional<StoredPass> PassInfo::Parse(std::string_view text, int chID) {
    // Only the last two characters can be "|" and the stars: the coin bytes may be '|' too.
    if (text.size() < 2 || text[text.size() - 2] != '|') return std::nullopt;
    char stars = text.back();
    if (stars < '0' || stars > '0' + kMaxStars) return std::nullopt;
    std::string_view coins = text.substr(0, text.size() - 2);
    if (coins.size() > kMaxCoinBytes) return std::nullopt;
    if (!coins.empty() && coins.back() == '\0') return std::nullopt;
    return StoredPass{chID, std::string(coins), stars - '0'};
}

std::string PassInfo::Format(const StoredPass& pass) {
    return pass.coins + "|" + std::to_string(pass.stars);
}

StoredPass PassInfo::Merge(const StoredPass& kept, const StoredPass& pass) {
    StoredPass best = kept;
    best.stars = std::max(kept.stars, pass.stars);
    if (best.coins.size() < pass.coins.size()) best.coins.resize(pass.coins.size(), '\0');
    for (std::size_t i = 0; i < pass.coins.size(); ++i)
        best.coins[i] = static_cast<char>(static_cast<unsigned char>(best.coins[i]) |
                                          static_cast<unsigned char>(pass.coins[i]));
    // A stored value from an older or foreign writer may end in empty groups; keep the format.
    while (!best.coins.empty() && best.coins.back() == '\0')
        best.coins.pop_back();
    return best;
}

bool PassInfo::Improves(const StoredPass& kept, const StoredPass& pass) {
    StoredPass best = Merge(kept, pass);
    return best.stars != kept.stars || best.coins != kept.coins;
}

std::string PassInfo::FormatProgress(const Progress& progress) {
    std::string out = std::to_string(progress.furthestCh) + ":";
    // passes come sorted by chapter; a chapter never passed is an empty entry
    std::size_t i = 0;
    int last = progress.passes.empty() ? 0 : progress.passes.back().chID;
    for (int ch = 1; ch <= last; ++ch) {
        if (ch > 1) out += '_';
        while (i < progress.passes.size() && progress.passes[i].chID < ch)
            ++i;
        if (i < progress.passes.size() && progress.passes[i].chID == ch) out += Format(progress.passes[i]);
    }
    return out;
}

} // namespace gamesvr
