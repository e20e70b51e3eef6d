#pragma once
#include <filesystem>
#include <string>
#include <vector>

// Where the board's pictures and sounds lie in the source tree, and the SVG files there.
class ArtFiles {
public:
    static std::filesystem::path ImageDir();
    static std::filesystem::path SoundDir();
    // Load names (path below ImageDir without ".svg", "/"-separated) of every SVG, sorted.
    // `ownOnly` leaves out the loading and home screens' folders (himg/, imgres/mainPage/).
    static std::vector<std::string> SvgNames(bool ownOnly);
    static std::filesystem::path SvgPath(const std::string& name);
    static std::string ReadText(const std::filesystem::path& path); // "" when unreadable
    // The pixel size an SVG states in its root's width and height; false unless both are
    // positive whole numbers (optionally followed by "px").
    static bool SvgSize(const std::string& name, int& width, int& height);
    // A fresh empty folder under the system's temporary folder.
    static std::filesystem::path TempDir(const std::string& tag);
};
