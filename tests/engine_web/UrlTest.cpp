/*
 * Pins down how engine::Url escapes text, normalizes whole URLs, extracts schemes and converts
 * between file paths and file URLs. Most tests run a table of inputs and expected results, with
 * SCOPED_TRACE naming the failing row; several also apply the inverse or repeat the call to check
 * that nothing is lost.
 */
#include "engine/web/Url.h"

#include <gtest/gtest.h>

using engine::Url;

TEST(Url, EscapeKeepsOnlyTheUnreservedSet) {
    // Non-ASCII text is escaped byte by byte in UTF-8, so one character such as 中 becomes three
    // escapes. The last row passes its length, 3, because a plain literal would end at the leading
    // NUL.
    struct Case {
        std::string text;
        std::string escaped;
    } cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b", "a%20b"},
        {":/?#[]@", "%3A%2F%3F%23%5B%5D%40"},
        {"!$&'()*+,;=", "%21%24%26%27%28%29%2A%2B%2C%3B%3D"},
        {"%", "%25"},
        {"中文", "%E4%B8%AD%E6%96%87"},
        {"正在加载:资源包", "%E6%AD%A3%E5%9C%A8%E5%8A%A0%E8%BD%BD%3A%E8%B5%84%E6%BA%90%E5%8C%85"},
        {"{\"tk\":\"x\"}", "%7B%22tk%22%3A%22x%22%7D"},
        {std::string("\0\n\x7f", 3), "%00%0A%7F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Url::Escape(c.text), c.escaped);
        EXPECT_EQ(Url::Unescape(c.escaped), c.text);
    }
}

TEST(Url, UnescapeUndoesEscapeForEveryByte) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(Url::Unescape(Url::Escape(all)), all);
    EXPECT_EQ(Url::Unescape("%e4%b8%ad"), "中"); // lower-case hex too
    // A percent sign without two hex digits after it is kept literally instead of being an error.
    EXPECT_EQ(Url::Unescape("100%"), "100%");
    EXPECT_EQ(Url::Unescape("%zz%4"), "%zz%4");
}

// Delimiters and valid escapes must survive, since the input is a whole URL: in "%41%zz%" the %41
// stays, while the two stray percent signs become %25.
TEST(Url, NormalizeEncodesOnlyWhatAUrlCannotCarry) {
    struct Case {
        std::string url;
        std::string normalized;
    } cases[] = {
        {"http://h:8080/Start/Init?tk=a&pf=b#f", "http://h:8080/Start/Init?tk=a&pf=b#f"},
        {"http://h/p?x=[1]&y=!$'()*+,;=@:", "http://h/p?x=[1]&y=!$'()*+,;=@:"},
        {"http://h/Start/Log?Msg=cur ch cfg is null", "http://h/Start/Log?Msg=cur%20ch%20cfg%20is%20null"},
        {"http://h/?pf={\"nick\":\"小明\"}", "http://h/?pf=%7B%22nick%22:%22%E5%B0%8F%E6%98%8E%22%7D"},
        {"http://h/?a=<|>^`\\", "http://h/?a=%3C%7C%3E%5E%60%5C"},
        {"http://h/?a=%41%zz%", "http://h/?a=%41%25zz%25"},
        {std::string("http://h/?a=\t\r\n", 15), "http://h/?a=%09%0D%0A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(Url::Normalize(c.url), c.normalized);
        // Escaping every percent sign blindly would fail here, turning %20 into %2520.
        EXPECT_EQ(Url::Normalize(c.normalized), c.normalized); // a valid URL stays as it is
    }
}

TEST(Url, Scheme) {
    EXPECT_EQ(Url::Scheme("HTTPS://x"), "https");
    EXPECT_EQ(Url::Scheme("jar:file:///a"), "jar");
    EXPECT_EQ(Url::Scheme("svn+ssh://x"), "svn+ssh");
    EXPECT_EQ(Url::Scheme("/abs/path"), "");
    EXPECT_EQ(Url::Scheme("1http://x"), "");
    EXPECT_EQ(Url::Scheme(":x"), "");
    // The space before the colon rules out a scheme, just as a leading digit or an empty name does
    // above.
    EXPECT_EQ(Url::Scheme("no scheme: here"), "");
}

TEST(Url, FilePaths) {
    EXPECT_EQ(Url::FromFilePath("/data/资源 包/a#1.ab"),
              "file:///data/%E8%B5%84%E6%BA%90%20%E5%8C%85/a%231.ab");
    EXPECT_EQ(Url::FromFilePath("/"), "file:///");

    // The nullopt rows are a foreign host, a missing or relative path, an encoded NUL and another
    // scheme.
    struct Case {
        std::string url;
        std::optional<std::string> path;
    } cases[] = {
        {"file:///a/b.txt", "/a/b.txt"},
        {"FILE:///a", "/a"},
        {"file://localhost/a", "/a"},
        {"file://LOCALHOST/a", "/a"},
        {"file:////home/u/BundelRes/x.ab", "/home/u/BundelRes/x.ab"}, // "file:///" + absolute path
        {"file:/a", "/a"},
        {"file:///a%20b/%E4%B8%AD.txt", "/a b/中.txt"},
        {"file:///a/b?query#frag", "/a/b"},
        {"file://server/share/a", std::nullopt},
        {"file://", std::nullopt},
        {"file:relative/a", std::nullopt},
        {"file:///a%00b", std::nullopt},
        {"http://h/a", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(Url::ToFilePath(c.url), c.path);
    }
    // Here ?, # and % are part of the file name; left unescaped, they would read as a query, a
    // fragment or an escape on the way back.
    const std::string odd = "/tmp/a b/#?%/中";
    EXPECT_EQ(Url::ToFilePath(Url::FromFilePath(odd)), odd);
}
