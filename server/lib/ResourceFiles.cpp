/*
 * Serves files from one root folder over HTTP GET. The constructor fixes the root in canonical
 * form, Register binds a URL prefix to Serve, and Serve asks Resolve for a real path before
 * reading anything. Resolve checks twice: first the segments as text, then the canonical path on
 * disk. An unusable root leaves root_ empty, which turns off both Register and Resolve.
 */
#include "server/lib/ResourceFiles.h"

#include <fstream>

#include "server/lib/HttpReply.h"

namespace gamesvr {

namespace fs = std::filesystem;

namespace {
// An allow-list, so spaces, backslashes, '%' and non-ASCII bytes are refused along with "." and
// "..".
bool SafeSegment(std::string_view s) {
    if (s.empty() || s == "." || s == "..") return false;
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '_' || c == '-'))
            return false;
    return true;
}

// Compares whole path components rather than characters, so with root /srv/res the file
// /srv/res2/a is outside. The root itself does not count as inside, since at least one component
// must remain.
bool Inside(const fs::path& root, const fs::path& file) {
    auto r = root.begin(), f = file.begin();
    for (; r != root.end(); ++r, ++f)
        if (f == file.end() || *r != *f) return false;
    return f != file.end();
}

std::string ContentType(const fs::path& file) {
    std::string ext = file.extension().string();
    if (ext == ".txt") return "text/plain; charset=utf-8";
    return "application/octet-stream";
}
} // namespace

ResourceFiles::ResourceFiles(fs::path root) {
    std::error_code ec;
    if (root.empty()) return;
    fs::path canonical = fs::canonical(root, ec);
    if (!ec && fs::is_directory(canonical, ec)) root_ = canonical;
}

std::optional<fs::path> ResourceFiles::Resolve(std::string_view relative) const {
    if (root_.empty()) return std::nullopt;
    fs::path path = root_;
    bool any = false;
    // empty segments are skipped: clients join base URL and name with a "/" of their own
    while (!relative.empty()) {
        std::size_t slash = relative.find('/');
        std::string_view segment = relative.substr(0, slash);
        relative = slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
        if (segment.empty()) continue;
        if (!SafeSegment(segment)) return std::nullopt;
        path /= std::string(segment);
        any = true;
    }
    // "" and "///" name no file; without this check they would resolve to the root folder itself.
    if (!any) return std::nullopt;
    std::error_code ec;
    fs::path real = fs::canonical(path, ec); // follows links: the target must be inside too
    if (ec || !Inside(root_, real) || !fs::is_regular_file(real, ec)) return std::nullopt;
    return real;
}

void ResourceFiles::Register(httplib::Server& server, const std::string& prefix) {
    if (root_.empty()) return;
    // The handler keeps this, so the object must outlive the server's use of it. prefix is part of
    // a regex and its length also cuts the path, so it should be literal text without regex
    // characters.
    server.Get(prefix + "(.*)", [this, prefix](const httplib::Request& req, httplib::Response& res) {
        Serve(req, res, std::string_view(req.path).substr(prefix.size()));
    });
}

void ResourceFiles::Serve(const httplib::Request&, httplib::Response& res, std::string_view relative) const {
    auto file = Resolve(relative);
    if (!file) return HttpReply::Text(res, 404, "not found");
    std::error_code ec;
    std::uintmax_t size = fs::file_size(*file, ec);
    // A file over the limit gets the same answer as a missing one.
    if (ec || size > kMaxFileBytes) return HttpReply::Text(res, 404, "not found");
    std::ifstream in(*file, std::ios::binary);
    std::string body(static_cast<std::size_t>(size), '\0');
    // The whole file is read into memory before the reply is set. If it shrank after its size was
    // taken, the read comes up short and the client gets a 500 instead of a padded body.
    if (!in.read(body.data(), static_cast<std::streamsize>(body.size())))
        return HttpReply::Text(res, 500, "cannot read file");
    res.status = 200;
    res.set_content(std::move(body), ContentType(*file));
}

} // namespace gamesvr
