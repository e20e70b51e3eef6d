/*
 * Converts between plain text, URLs and local file paths, byte by byte and without looking
 * anything up. Escape encodes all but the unreserved bytes, whereas Normalize works on a whole URL
 * and so leaves its delimiters and finished escapes alone. The file functions build on these:
 * paths are escaped one segment at a time and decoded only after the URL has been taken apart.
 */
#include "engine/web/Url.h"

#include <cstdint>

namespace engine {
namespace {
constexpr char kHex[] = "0123456789ABCDEF";

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

bool IsReserved(unsigned char c) {
    switch (c) {
    case ':':
    case '/':
    case '?':
    case '#':
    case '[':
    case ']':
    case '@':
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
        return true;
    default:
        return false;
    }
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Needs two characters after the '%', so "%4" at the end of a text is no escape.
bool IsEscapeAt(std::string_view s, size_t i) {
    return i + 2 < s.size() && s[i] == '%' && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0;
}

// The byte has to be unsigned: a negative char would give an index outside kHex. 0x2F gives "%2F".
void AppendEscaped(std::string& out, unsigned char c) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

std::string Url::Escape(std::string_view text) {
    std::string out;
    // Three characters per byte is the most escaping can yield, so the string never has to grow.
    out.reserve(text.size() * 3);
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c))
            out += ch;
        else
            AppendEscaped(out, c);
    }
    return out;
}

std::string Url::Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsEscapeAt(text, i)) {
            // For "%2F" this is 2 * 16 + 15 = 47, the '/'. The decoded byte is not looked at
            // again, so "%2541" becomes "%41".
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string Url::Normalize(std::string_view url) {
    std::string out;
    out.reserve(url.size());
    for (size_t i = 0; i < url.size(); ++i) {
        auto c = static_cast<unsigned char>(url[i]);
        if (c == '%') {
            // Only the '%' is copied here; its two digits are unreserved and pass in the next
            // rounds. "100%" becomes "100%25", "%20" stays.
            if (IsEscapeAt(url, i))
                out += '%';
            else
                out += "%25";
        } else if (IsUnreserved(c) || IsReserved(c)) {
            out += url[i];
        } else {
            AppendEscaped(out, c);
        }
    }
    return out;
}

std::string Url::Scheme(std::string_view url) {
    // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"
    size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return "";
    std::string scheme;
    for (size_t i = 0; i < colon; ++i) {
        char c = url[i];
        bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        bool ok = alpha || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        // A colon further on does not make a scheme: "/a:b" fails at the slash, "1a:" at the
        // leading digit.
        if (!ok) return "";
        scheme += Lower(c);
    }
    return scheme;
}

std::string Url::FromFilePath(std::string_view path) {
    std::string out = "file://";
    if (path.empty() || path[0] != '/') out += '/';
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string_view segment =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        out += Escape(segment);
        if (slash == std::string_view::npos) break;
        out += '/';
        start = slash + 1;
    }
    return out;
}

std::optional<std::string> Url::ToFilePath(std::string_view url) {
    if (Scheme(url) != "file") return std::nullopt;
    std::string_view rest = url.substr(5); // after "file:"
    // Cut before decoding, so that an escaped "%3F" or "%23" remains part of the file name.
    size_t end = rest.find_first_of("?#");
    if (end != std::string_view::npos) rest = rest.substr(0, end);
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        size_t slash = rest.find('/');
        std::string_view host = rest.substr(0, slash);
        std::string lowered;
        for (char c : host)
            lowered += Lower(c);
        if (!lowered.empty() && lowered != "localhost") return std::nullopt;
        // A host with no slash after it leaves no path.
        if (slash == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(slash);
    }
    // "file:" + "///" + "/abs/path" leaves extra leading slashes; one is the root.
    while (rest.size() > 1 && rest[0] == '/' && rest[1] == '/')
        rest.remove_prefix(1);
    if (rest.empty() || rest[0] != '/') return std::nullopt;
    std::string path = Unescape(rest);
    // A decoded "%00" would end the path early once it is passed on as a C string.
    if (path.find('\0') != std::string::npos) return std::nullopt;
    return path;
}

} // namespace engine
