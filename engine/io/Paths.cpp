/*
 * Works out where the game's data, packaged content and resources live. Each getter prefers its
 * override; without one, the data folder is computed from the environment on every call, while the
 * other two come from a tree found once from the executable's location and cached. All of this
 * state sits behind one mutex. Helpers ending in Locked expect the caller to hold it, and since it
 * is not recursive, code holding it must not call the public functions.
 */
#include "engine/io/Paths.h"

#include "engine/core/Log.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace engine {
namespace {
namespace fs = std::filesystem;

constexpr const char* kAppFolder = "ballpuzzle";

struct Tree {
    std::string packaged;
    std::string resources;
};

struct PathsState {
    std::mutex mutex;
    std::string dataOverride;
    std::string packagedOverride;
    std::string resourcesOverride;
    std::string exeOverride;
    std::optional<std::string> exeFolder; // cached /proc/self/exe folder
    std::optional<Tree> tree;             // cached tree for the current executable folder
    bool warnedNoHome = false;
};

// Built on first use, so it is ready even when called during another file's static initialisation.
PathsState& State() {
    static PathsState state;
    return state;
}

// Absolute, normalised, without a trailing separator; nullopt if the current directory is unknown.
std::optional<std::string> Absolute(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path), ec);
    if (ec) return std::nullopt;
    // Normalising works on the text alone: /a/b/../c/ becomes /a/c/, and the loop below cuts it to
    // /a/c. The size test keeps the root "/" from becoming empty.
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

bool IsDir(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

bool IsFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

std::string Joined(const std::string& a, const char* b) {
    return (fs::path(a) / b).string();
}

std::string ExeFolderLocked(PathsState& s) {
    // The override is returned without touching the cache, so clearing it brings back the real
    // location.
    if (!s.exeOverride.empty()) return s.exeOverride;
    if (!s.exeFolder) {
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        if (ec) {
            Log::Error("Paths: cannot read /proc/self/exe (" + ec.message() + ")");
            // Storing an empty string rather than leaving the optional unset keeps the read from
            // being retried and logged again.
            s.exeFolder = std::string();
        } else {
            s.exeFolder = exe.parent_path().lexically_normal().string();
        }
    }
    return *s.exeFolder;
}

Tree FindTree(const std::string& exeFolder) {
    // Install: <prefix>/bin/<exe> beside <prefix>/share/ballpuzzle.
    fs::path exeDir(exeFolder);
    // For an executable in /opt/game/bin this gives /opt/game/share/ballpuzzle.
    fs::path share = exeDir.parent_path() / "share" / kAppFolder;
    if (!exeFolder.empty() && IsDir(share)) {
        return {(share / "StreamingAssets").string(), (share / "Resources").string()};
    }
    // Build tree: tests live a few levels below the top of the build folder.
    for (fs::path dir = exeDir; !dir.empty(); dir = dir.parent_path()) {
        // With the executable in /src/build/tests and the cache file in /src/build, the second
        // round matches and gives /src/build/StreamingAssets.
        if (IsFile(dir / "CMakeCache.txt")) {
            return {(dir / "StreamingAssets").string(), (dir / "Resources").string()};
        }
        // The parent of the root is the root itself, so without this stop the loop would not end.
        if (dir == dir.root_path()) break;
    }
    Log::Warning("Paths: no install or build tree above '" + exeFolder + "'; using the executable's folder");
    return {Joined(exeFolder, "StreamingAssets"), Joined(exeFolder, "Resources")};
}

// The reference points into the shared state, so use or copy it while the lock is held.
const Tree& TreeLocked(PathsState& s) {
    if (!s.tree) s.tree = FindTree(ExeFolderLocked(s));
    return *s.tree;
}

std::string EnvAbsolute(const char* name) {
    const char* v = std::getenv(name);
    // Relative values are invalid for the XDG variables and ignored, as the base-directory rules ask.
    if (v == nullptr || v[0] != '/') return std::string();
    return v;
}

std::string HomeFolder() {
    std::string home = EnvAbsolute("HOME");
    if (!home.empty()) return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no limit; the fixed size then serves.
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd pw{};
    passwd* result = nullptr;
    // A return of 0 with a null result means the user has no entry. pw_dir points into buf, so it
    // is copied into the returned string before buf goes away.
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result != nullptr &&
        result->pw_dir != nullptr && result->pw_dir[0] == '/') {
        return result->pw_dir;
    }
    return std::string();
}

bool SetOverride(std::string PathsState::*field, const std::string& path, const char* what) {
    // Left empty for an empty path, which the getters read as no override.
    std::string value;
    if (!path.empty()) {
        auto abs = Absolute(path);
        if (!abs) {
            Log::Error(std::string("Paths: cannot make the ") + what + " '" + path + "' absolute");
            return false;
        }
        value = *abs;
    }
    // The lock is taken only after the path is resolved, so a failure leaves the old value in
    // place.
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.*field = value;
    return true;
}
} // namespace

std::string Paths::DataFolder() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.dataOverride.empty()) return s.dataOverride;
    std::string base = EnvAbsolute("XDG_DATA_HOME");
    if (base.empty()) {
        std::string home = HomeFolder();
        if (!home.empty()) base = (fs::path(home) / ".local" / "share").string();
    }
    if (base.empty()) {
        base = fs::temp_directory_path().string();
        if (!s.warnedNoHome) {
            s.warnedNoHome = true;
            Log::Error("Paths: no home folder; keeping data under " + base);
        }
    }
    std::string folder = Joined(base, kAppFolder);
    return Absolute(folder).value_or(folder);
}

std::string Paths::PackagedFolder() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.packagedOverride.empty()) return s.packagedOverride;
    return TreeLocked(s).packaged;
}

std::string Paths::ResourcesFolder() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.resourcesOverride.empty()) return s.resourcesOverride;
    return TreeLocked(s).resources;
}

std::string Paths::ExecutableFolder() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return ExeFolderLocked(s);
}

bool Paths::SetDataFolder(const std::string& path) {
    return SetOverride(&PathsState::dataOverride, path, "data folder");
}

bool Paths::SetPackagedFolder(const std::string& path) {
    return SetOverride(&PathsState::packagedOverride, path, "packaged folder");
}

bool Paths::SetResourcesFolder(const std::string& path) {
    return SetOverride(&PathsState::resourcesOverride, path, "resources folder");
}

bool Paths::SetExecutableFolder(const std::string& path) {
    if (!SetOverride(&PathsState::exeOverride, path, "executable folder")) return false;
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // The cached tree belongs to the previous executable folder and must be searched for again.
    // exeFolder may stay, as it describes the real process.
    s.tree.reset();
    return true;
}

void Paths::Reset() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.dataOverride.clear();
    s.packagedOverride.clear();
    s.resourcesOverride.clear();
    s.exeOverride.clear();
    s.exeFolder.reset();
    s.tree.reset();
}

} // namespace engine
