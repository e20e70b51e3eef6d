/*
 * Builds the surroundings a resource test needs and drives the application inside them. Content
 * holds resources in memory; Write turns them into bundles, a mapping file and a version file in a
 * folder, which may be the package or the one ResServer answers from. Folders points the engine at
 * a fresh temporary tree, and LogCapture takes over the log. Both change process-wide settings, so
 * two tests must not run at once in one process. Results of asynchronous loads arrive while frames
 * run, which RunUntil does until a condition holds.
 */
#pragma once
// Shared by the resource tests: packaged content written the way content-build writes it, a real
// resource server on 127.0.0.1, temporary data/package/resources folders and frame driving.
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#ifndef CPPHTTPLIB_ZLIB_SUPPORT
#define CPPHTTPLIB_ZLIB_SUPPORT
#endif
#ifndef CPPHTTPLIB_BROTLI_SUPPORT
#define CPPHTTPLIB_BROTLI_SUPPORT
#endif
#include <httplib.h>

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/bundle/BundleWriter.h"
#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/io/Paths.h"
#include "engine/web/WebRequest.h"
#include "engine/web/WebSystem.h"
#include "src/resmgr/ResConfig.h"
#include "src/resmgr/ResHelpper.h"
#include "src/resmgr/ResType.h"

namespace restest {

namespace fs = std::filesystem;

inline std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// A file that cannot be opened gives an empty vector, not an error; callers that depend on content
// must check for it.
inline std::vector<uint8_t> ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const fs::path& p, const std::vector<uint8_t>& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadText(const fs::path& p) {
    auto b = ReadFile(p);
    return {b.begin(), b.end()};
}

// A w × h PNG of one colour (8-bit channels).
inline std::vector<uint8_t> MakePng(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, r, g, b, 255));
    // The picture goes through a file on disk and is read back; the process id in the name keeps
    // test processes running side by side from overwriting each other's.
    fs::path tmp = fs::temp_directory_path() / ("restest_png_" + std::to_string(::getpid()) + ".png");
    IMG_SavePNG(s, tmp.c_str());
    SDL_FreeSurface(s);
    auto bytes = ReadFile(tmp);
    fs::remove(tmp);
    return bytes;
}

// A mono 16-bit WAV of `frames` silent samples at 8000 Hz.
inline std::vector<uint8_t> MakeWav(uint32_t frames) {
    // WAV numbers are little-endian: 8000 is 31 * 256 + 64 and goes out as 64, 31, 0, 0.
    auto u32 = [](std::vector<uint8_t>& v, uint32_t x) {
        for (int i = 0; i < 4; ++i)
            v.push_back(static_cast<uint8_t>(x >> (8 * i)));
    };
    auto u16 = [](std::vector<uint8_t>& v, uint16_t x) {
        v.push_back(static_cast<uint8_t>(x));
        v.push_back(static_cast<uint8_t>(x >> 8));
    };
    std::vector<uint8_t> v;
    const uint32_t data = frames * 2;
    for (char c : std::string("RIFF"))
        v.push_back(static_cast<uint8_t>(c));
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data header make 36. With 800 frames, data is 1600, this field 1636 and the whole file
    // 1644 bytes.
    u32(v, 36 + data);
    for (char c : std::string("WAVEfmt "))
        v.push_back(static_cast<uint8_t>(c));
    u32(v, 16);
    u16(v, 1);
    u16(v, 1);
    u32(v, 8000);
    u32(v, 16000);
    u16(v, 2);
    u16(v, 16);
    for (char c : std::string("data"))
        v.push_back(static_cast<uint8_t>(c));
    u32(v, data);
    v.resize(v.size() + data, 0);
    return v;
}

// Resources laid out as content-build lays out a package: one bundle per (kind, bundle, flag)
// with assets "assets/resfile/<kind>/<name>.<ext>", NameMapping.txt and VersionFile.txt.
class Content {
public:
    struct Res {
        int kind;
        std::string name, ext, bundle;
        int flag;
        std::vector<uint8_t> bytes;
    };

    // The bundle is the first folder of the name, or "main".
    Content& Add(int kind, const std::string& name, const std::string& ext, std::vector<uint8_t> bytes,
                 int flag = 0) {
        // Only the first slash counts: evt/Banner goes to evt, a/b/c to a, and logo, having none,
        // to main.
        size_t slash = name.find('/');
        Res r{kind, name,
              ext,  slash == std::string::npos ? "main" : name.substr(0, slash),
              flag, std::move(bytes)};
        // Replacing in place keeps the name-mapping file the same when only bytes change.
        for (Res& old : res_)
            if (old.kind == kind && old.name == name) {
                // Extension and flag are not compared, so adding the same kind and name with
                // another extension replaces the entry too. r has been moved from after this,
                // hence the immediate return.
                old = std::move(r);
                return *this;
            }
        res_.push_back(std::move(r));
        return *this;
    }
    Content& Remove(int kind, const std::string& name) {
        std::erase_if(res_, [&](const Res& r) { return r.kind == kind && r.name == name; });
        return *this;
    }

    static std::string BundleFile(int kind, const std::string& bundle, int flag) {
        return resmgr::ResHelpper::GetABFileName(kind, bundle, flag);
    }

    // Writes the bundles, the name-mapping file and the version file into `folder`.
    void Write(const fs::path& folder, const std::string& version) const {
        fs::create_directories(folder);
        // Keyed by file name, so resources of the same kind, bundle and flag share one writer, and
        // the bundles are listed in file-name order whatever the order of Add.
        std::map<std::string, engine::BundleWriter> bundles;
        std::map<std::string, resmgr::VerInfo> infos;
        std::vector<resmgr::MappingInfo> mapping;
        for (const Res& r : res_) {
            const std::string file = BundleFile(r.kind, r.bundle, r.flag);
            bundles[file].Add(
                "assets/resfile/" + resmgr::ResTypeName::name(r.kind) + "/" + r.name + "." + r.ext, r.bytes);
            // Hash, check code and size stay blank for now; they can be taken only from the
            // finished file, which Entry does below.
            infos[file] = resmgr::VerInfo{r.bundle, r.kind, "", "", 0, r.flag};
            mapping.push_back({r.name, r.bundle, r.flag, r.kind, r.ext});
        }
        resmgr::VerFileData ver;
        ver.szVersion = version;
        fs::path mapPath = folder / "NameMapping.txt";
        auto mapText = resmgr::ResHelpper::FormatMappingFile(mapping);
        WriteFile(mapPath, Bytes(mapText));
        // The mapping file is listed like a bundle, with kind -1, and must be on disk already
        // because Entry reads it. The same goes for each bundle below.
        ver.Add(Entry(mapPath, "mapping", -1, 0));
        for (auto& [file, writer] : bundles) {
            writer.WriteFile((folder / file).string());
            const auto& i = infos[file];
            ver.Add(Entry(folder / file, i.szABName, i.nType, i.nIsNeedUpdate));
        }
        WriteFile(folder / "VersionFile.txt", Bytes(resmgr::ResHelpper::FormatVerFile(ver)));
    }

    static resmgr::VerInfo Entry(const fs::path& file, const std::string& bundle, int kind, int flag) {
        return resmgr::VerInfo{bundle,
                               kind,
                               resmgr::ResHelpper::getFileHash(file.string()),
                               resmgr::ResHelpper::GetFileCheckCode(file.string()),
                               static_cast<int>(fs::file_size(file)),
                               flag};
    }

private:
    std::vector<Res> res_;
};

// The resource server: serves the files of a folder under /res/, counts what was asked for, and
// can cut the connection half-way through chosen files.
class ResServer {
public:
    explicit ResServer(fs::path root) : root_(std::move(root)) {
        http_.set_keep_alive_max_count(1);
        http_.Get(R"(/res/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string name = req.matches[1];
            bool cut = false;
            {
                // Requests run on the server's threads while a test reads or changes these
                // containers, so both go through the mutex. The hit is counted before the file is
                // looked up: a request answered with 404 counts as well.
                std::lock_guard lock(mutex_);
                ++hits_[name];
                cut = cut_.count(name) > 0;
            }
            fs::path p = root_ / name;
            std::error_code ec;
            if (name.find("..") != std::string::npos || !fs::is_regular_file(p, ec)) {
                res.status = 404;
                return;
            }
            // Shared with the content provider below, which httplib calls after this handler has
            // returned.
            auto bytes = std::make_shared<std::vector<uint8_t>>(ReadFile(p));
            if (!cut) {
                res.set_content(reinterpret_cast<const char*>(bytes->data()), bytes->size(),
                                "application/octet-stream");
                return;
            }
            // Announces the whole length, sends half, then drops the connection.
            res.set_content_provider(bytes->size(), "application/octet-stream",
                                     [bytes](size_t offset, size_t, httplib::DataSink& sink) {
                                         // A 1000-byte file: the first call, at offset 0, sends
                                         // 500 bytes; the next comes with offset 500 and returns
                                         // false, which makes httplib give up the response with
                                         // half still owed.
                                         if (offset > 0) return false;
                                         sink.write(reinterpret_cast<const char*>(bytes->data()),
                                                    bytes->size() / 2);
                                         return true;
                                     });
        });
        port_ = http_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { http_.listen_after_bind(); });
    }
    ~ResServer() {
        // stop() has no effect on a server that is not running yet; without this wait a very short
        // test could leave join() waiting for good.
        while (!http_.is_running())
            std::this_thread::yield();
        http_.stop();
        thread_.join();
    }

    bool ok() const { return port_ > 0; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/res"; }
    int hits(const std::string& name) {
        std::lock_guard lock(mutex_);
        return hits_[name];
    }
    int totalHits() {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (auto& [k, v] : hits_)
            n += v;
        return n;
    }
    void Cut(const std::string& name, bool on) {
        std::lock_guard lock(mutex_);
        if (on)
            cut_.insert(name);
        else
            cut_.erase(name);
    }

private:
    fs::path root_;
    httplib::Server http_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::map<std::string, int> hits_;
    std::set<std::string> cut_;
};

// Temporary data, package and resources folders, set as the engine's, removed at the end.
class Folders {
public:
    Folders() {
        // Process id plus counter give each instance its own tree. A leftover with the same name
        // from an earlier process is removed first.
        static std::atomic<int> counter{0};
        root = fs::temp_directory_path() /
               ("restest_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::remove_all(root);
        data = root / "data";
        pack = root / "pack";
        resources = root / "resources";
        svr = root / "server";
        for (auto& p : {data, pack, resources, svr})
            fs::create_directories(p);
        engine::Paths::SetDataFolder(data.string());
        engine::Paths::SetPackagedFolder(pack.string());
        engine::Paths::SetResourcesFolder(resources.string());
        resmgr::ResConfig::_bIsLoaclMode = false;
        engine::Clock::UseVirtual(true);
        engine::Clock::Reset();
    }
    ~Folders() {
        engine::Paths::Reset();
        resmgr::ResConfig::SetDataPath("");
        resmgr::ResConfig::_bIsLoaclMode = false;
        // The error_code overload does not throw on a file system error, which in a destructor
        // would end the process.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path packBundles() const { return pack / "BundelRes"; }
    fs::path cache() const { return data / "BundelRes"; }

    fs::path root, data, pack, resources, svr;
};

// Collects what the engine log receives while it lives.
class LogCapture {
public:
    LogCapture() {
        // The sink captures this, so it must be replaced before the object goes; the destructor
        // does that. Levels other than Error go to infos.
        old_ = engine::Log::SetSink([this](engine::LogLevel level, const std::string& msg) {
            (level == engine::LogLevel::Error ? errors : infos).push_back(msg);
        });
    }
    ~LogCapture() { engine::Log::SetSink(old_); }
    // Counts messages, not occurrences, and looks at errors only; HasInfo searches the others.
    int Count(const std::string& part) const {
        int n = 0;
        for (const std::string& e : errors)
            if (e.find(part) != std::string::npos) ++n;
        return n;
    }
    bool Has(const std::string& part) const { return Count(part) > 0; }
    bool HasInfo(const std::string& part) const {
        for (const std::string& e : infos)
            if (e.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> errors, infos;

private:
    engine::Log::Sink old_;
};

// Runs frames until `done` or `maxFrames`; true when done.
inline bool RunUntil(engine::Application& app, const std::function<bool()>& done, int maxFrames = 600) {
    // done is asked before each frame and once more at the end: a condition that already holds
    // costs no frame, and one met in the last frame still counts. It is called repeatedly, so it
    // must not change anything.
    for (int i = 0; i < maxFrames && !done(); ++i)
        app.Frame();
    return done();
}

inline void RunFrames(engine::Application& app, int n) {
    for (int i = 0; i < n; ++i)
        app.Frame();
}

// An application whose frames poll the web, waiting a little for the server when needed.
inline void AddWeb(engine::Application& app) {
    app.AddSystem(std::make_shared<engine::WebSystem>(20));
}

} // namespace restest
