/*
 * Finds the board's art below BP_SOURCE_DIR and turns it into plain values the tests can compare.
 * SvgNames gives names without extension, SvgPath turns such a name back into a file, and SvgSize
 * passes that file through ReadText and XmlCheck::Parse to reach the root's attributes. Nothing is
 * cached, so each call looks at the disk again.
 */
#include "tests/content_art/ArtFiles.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "tests/content_art/XmlCheck.h"

namespace fs = std::filesystem;

fs::path ArtFiles::ImageDir() {
    return fs::path(BP_SOURCE_DIR) / "content/resfile/image";
}
fs::path ArtFiles::SoundDir() {
    return fs::path(BP_SOURCE_DIR) / "content/resfile/sound";
}

std::vector<std::string> ArtFiles::SvgNames(bool ownOnly) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error_code overloads a missing image folder gives an empty list instead of an
    // exception.
    for (fs::recursive_directory_iterator it(ImageDir(), ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() != ".svg") continue;
        std::string name = fs::relative(it->path(), ImageDir()).replace_extension().generic_string();
        if (ownOnly && (name.rfind("himg/", 0) == 0 || name.rfind("imgres/mainPage/", 0) == 0)) continue;
        names.push_back(name);
    }
    // Directory order is unspecified; sorting makes runs repeatable and puts numbered frames in
    // sequence.
    std::sort(names.begin(), names.end());
    return names;
}

fs::path ArtFiles::SvgPath(const std::string& name) {
    return ImageDir() / (name + ".svg");
}

std::string ArtFiles::ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fs::path ArtFiles::TempDir(const std::string& tag) {
    // The process id keeps test programs running at the same time apart, and the tag separates
    // folders within one process.
    fs::path dir = fs::temp_directory_path() / ("bp_content_art_" + tag + "_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

namespace {

bool PixelCount(const std::map<std::string, std::string>& attributes, const char* key, int& out) {
    auto it = attributes.find(key);
    if (it == attributes.end()) return false;
    std::string v = it->second;
    // "64px" becomes "64"; a bare "px" is left whole and fails the digit check below.
    if (v.size() > 2 && v.compare(v.size() - 2, 2, "px") == 0) v.resize(v.size() - 2);
    // Five digits at most keeps stoi within int. "12.5", "-3" and "100%" are refused by the digit
    // check.
    if (v.empty() || v.size() > 5 || v.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::stoi(v);
    return out > 0;
}

} // namespace

bool ArtFiles::SvgSize(const std::string& name, int& width, int& height) {
    XmlReport report = XmlCheck::Parse(ReadText(SvgPath(name)));
    return report.ok && report.rootName == "svg" && PixelCount(report.rootAttributes, "width", width) &&
           PixelCount(report.rootAttributes, "height", height);
}
