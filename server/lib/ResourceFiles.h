#pragma once
// The resource files under /res/: the flat folder content-build writes (version file, name-mapping
// file, bundles). Only regular files inside the folder are served: no listing, no path that leaves
// it, by name or by symbolic link.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <httplib.h>

namespace gamesvr {

class ResourceFiles {
public:
    static constexpr std::uintmax_t kMaxFileBytes = 1ull << 30;

    // root must exist; Register does nothing when it is empty.
    explicit ResourceFiles(std::filesystem::path root);
    bool Valid() const { return !root_.empty(); }
    void Register(httplib::Server& server, const std::string& prefix);
    // The file a relative request path names, or nothing when it is not a servable file.
    std::optional<std::filesystem::path> Resolve(std::string_view relative) const;

private:
    void Serve(const httplib::Request& req, httplib::Response& res, std::string_view relative) const;

    std::filesystem::path root_; // canonical
};

} // namespace gamesvr
