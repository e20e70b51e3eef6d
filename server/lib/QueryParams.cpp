/*
 * Turns the query part of a request target into a map of decoded names and values, then hands
 * values out under limits set by the caller. FromTarget splits the raw text and passes each half
 * to Decode; Int builds on Text, so both treat an absent or overlong value alike. Failure is an
 * empty optional throughout, with no partial result. IsCleanText stands apart: nothing here calls
 * it, so a caller that needs valid text must apply it to the decoded value.
 */
#include "server/lib/QueryParams.h"

namespace gamesvr {

namespace {
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

std::optional<std::string> QueryParams::Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both hex digits must lie inside the text: "%4" has size 2 and fails at i = 0, while
        // "%41" has size 3 and gives 4 * 16 + 1 = 65, 'A'.
        if (i + 2 >= text.size()) return std::nullopt;
        int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

std::optional<QueryParams> QueryParams::FromTarget(std::string_view target) {
    QueryParams params;
    std::size_t q = target.find('?');
    // A target without '?' is valid and yields an empty set, unlike a malformed query.
    if (q == std::string_view::npos) return params;
    std::string_view query = target.substr(q + 1);
    // Measured before the fragment is cut off, so a '#' part counts towards the limit too.
    if (query.size() > kMaxQueryBytes) return std::nullopt;
    if (std::size_t hash = query.find('#'); hash != std::string_view::npos) query = query.substr(0, hash);
    while (!query.empty()) {
        std::size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) continue;
        std::size_t eq = pair.find('=');
        // Splitting comes before decoding, so an escaped %26 or %3D stays part of a name or value
        // instead of acting as a separator.
        auto name = Decode(pair.substr(0, eq));
        // Only the first '=' splits: "a=b=c" gives "b=c", and both "a" and "a=" give an empty
        // value.
        auto value = Decode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
        if (!name || !value || name->empty()) return std::nullopt;
        // Names are compared after decoding, so "a=1&%61=2" counts as a repeat and is refused.
        if (!params.values_.emplace(std::move(*name), std::move(*value)).second) return std::nullopt;
    }
    return params;
}

std::optional<std::string> QueryParams::Text(const std::string& name, std::size_t maxBytes) const {
    auto it = values_.find(name);
    if (it == values_.end() || it->second.size() > maxBytes) return std::nullopt;
    return it->second;
}

std::optional<std::int64_t> QueryParams::Int(const std::string& name, std::int64_t min,
                                             std::int64_t max) const {
    // 20 bytes leave room for a sign and the 18 digits allowed below; leading zeros count as
    // digits.
    auto text = Text(name, 20);
    if (!text || text->empty()) return std::nullopt;
    std::size_t i = (*text)[0] == '-' ? 1 : 0;
    if (i == text->size()) return std::nullopt;
    // At most 18 digits, so the value cannot overflow before the range check.
    if (text->size() - i > 18) return std::nullopt;
    std::int64_t value = 0;
    for (; i < text->size(); ++i) {
        char c = (*text)[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if ((*text)[0] == '-') value = -value;
    if (value < min || value > max) return std::nullopt;
    return value;
}

bool IsCleanText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f) return false;
            ++i;
            continue;
        }
        int extra;
        std::uint32_t cp;
        if ((c & 0xE0) == 0xC0)
            extra = 1, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            extra = 2, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0)
            extra = 3, cp = c & 0x07;
        else
            return false;
        // extra continuation bytes must follow position i; checking here keeps the loop below from
        // reading past the end.
        if (i + extra >= text.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 2 to 130 to 8364, which is
            // U+20AC.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // overlong forms, surrogates and values beyond Unicode
        static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        // kMin is indexed by the number of continuation bytes, so C0 80, which decodes to 0, fails
        // against 0x80.
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

} // namespace gamesvr
