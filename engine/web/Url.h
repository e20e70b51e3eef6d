#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Text helpers for URLs (RFC 3986). Texts are UTF-8; percent-encoding works on their bytes.
class Url {
public:
    // Encodes every byte outside the unreserved set (A-Z a-z 0-9 - . _ ~) as %XX (upper-case hex),
    // so the result can stand as one query value or path segment: "a b&c" -> "a%20b%26c",
    // "中" -> "%E4%B8%AD".
    static std::string Escape(std::string_view text);
    // Decodes %XX escapes; a '%' not followed by two hex digits is kept as it is.
    static std::string Unescape(std::string_view text);

    // Turns a URL written as plain text into a valid one: bytes a URL cannot carry (controls,
    // space, '"', '<', '>', '\', '^', '`', '{', '|', '}', non-ASCII) are percent-encoded; the
    // reserved characters (":/?#[]@!$&'()*+,;=") and existing %XX escapes stay, and a stray '%'
    // becomes %25. Normalize of a valid URL returns it unchanged. Values that may contain '&',
    // '=', '#' or '+' themselves must be escaped with Escape before they are put in.
    static std::string Normalize(std::string_view url);

    // The lower-case scheme ("http", "file"), or "" when the text has none.
    static std::string Scheme(std::string_view url);

    // "file://" URL of a local absolute path, each path segment escaped.
    static std::string FromFilePath(std::string_view path);
    // Local path of a "file:" URL: file:///p, file://localhost/p and file:////p (an absolute path
    // appended to "file:///") all give /p; escapes are decoded, a query or fragment is dropped.
    // nullopt when the URL is not a file URL, names another host or has an empty path.
    static std::optional<std::string> ToFilePath(std::string_view url);
};

} // namespace engine
