#pragma once
#include <filesystem>
#include <string>

// Turns SVG pictures into PNG at their own pixel size (100 pixels per world unit) with
// rsvg-convert, keeping the results in a cache folder. A cached PNG newer than its SVG is used
// as it is.
class SvgRasterizer {
public:
    // `program`: rsvg-convert, looked up on PATH unless it contains a "/".
    SvgRasterizer(std::string program, std::filesystem::path cacheDir);

    // The PNG for `svg`, rasterised now or taken from the cache. Empty path on failure (logged).
    std::filesystem::path Rasterize(const std::filesystem::path& svg);

    int rasterisedCount() const { return rasterised_; }
    int reusedCount() const { return reused_; }

private:
    std::filesystem::path CachePath(const std::filesystem::path& svg) const;
    bool RunConverter(const std::filesystem::path& svg, const std::filesystem::path& png);

    std::string program_;
    std::filesystem::path cacheDir_;
    int rasterised_ = 0;
    int reused_ = 0;
};
