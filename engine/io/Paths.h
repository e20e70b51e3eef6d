#pragma once
#include <string>

namespace engine {

// The three folders the game reads and writes. All paths are absolute, without a trailing "/".
//
// - data folder: writable, per user (cache, preferences, embedded server database):
//   $XDG_DATA_HOME/ballpuzzle, else $HOME/.local/share/ballpuzzle; --data-dir overrides it.
// - packaged folder: read-only content shipped with the game (bundles, version and mapping files):
//   <prefix>/share/ballpuzzle/StreamingAssets of an install, <build>/StreamingAssets of a build tree;
//   --content overrides it.
// - resources folder: built-in resources (scenes, built-in assets): <prefix>/share/ballpuzzle/Resources
//   or <build>/Resources.
//
// The install or build tree is found from the running executable (/proc/self/exe): an install has
// share/ballpuzzle next to the executable's bin folder; a build tree is the nearest folder at or
// above the executable that holds CMakeCache.txt. When neither is found, the executable's folder
// stands in for the tree (logged once as a warning).
//
// Nothing here creates folders; callers create what they write into (FileIO::CreateDirectory).
// Safe to call from any thread; setters are meant for start-up and tests.
class Paths {
public:
    static std::string DataFolder();
    static std::string PackagedFolder();
    static std::string ResourcesFolder();

    // Folder of the running executable (or the one set below); "" when /proc/self/exe cannot be
    // read (logged once).
    static std::string ExecutableFolder();

    // Overrides; a relative path is made absolute against the current directory, and "" goes back
    // to the default. Return false (logged, nothing changed) when the path cannot be made absolute.
    static bool SetDataFolder(const std::string& path);
    static bool SetPackagedFolder(const std::string& path);
    static bool SetResourcesFolder(const std::string& path);
    // Looks for the install or build tree as if the executable lay in this folder (tests, or a
    // launcher that runs from elsewhere); "" goes back to /proc/self/exe.
    static bool SetExecutableFolder(const std::string& path);

    // Drops every override and the cached executable location.
    static void Reset();
};

} // namespace engine
