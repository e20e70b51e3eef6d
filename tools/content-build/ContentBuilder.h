#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "src/resmgr/ResHelpper.h"

class SvgRasterizer;

struct ContentBuildOptions {
    std::filesystem::path contentDir;   // source content: resfile/, Resources/, scenes/
    std::filesystem::path outDir;       // receives StreamingAssets/BundelRes/ and Resources/
    std::filesystem::path variantDir;   // optional overlay of changed or added content files
    std::vector<std::string> dropPaths; // content paths (files or folders) left out of this build
    std::filesystem::path cacheDir;     // rasterised SVGs; default <out>/.content-cache
    std::filesystem::path fontPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    std::string rsvgConvert = "rsvg-convert";
    std::string version; // text of the version file's first line after "version:"
};

// Turns a content folder into the packaged folder: one bundle per (kind, bundle, update flag),
// the name-mapping file and the version file under StreamingAssets/BundelRes, and the built-in
// resources (with the font) under Resources.
class ContentBuilder {
public:
    enum Result { kOk = 0, kContentErrors = 1, kFailed = 2 };

    explicit ContentBuilder(ContentBuildOptions options);

    // kOk: everything written. kContentErrors: written without the content that was in error
    // (each logged). kFailed: bad options or an output could not be written (logged).
    Result Run();

    int bundleCount() const { return static_cast<int>(versionData_.lstEntries().size()) - 1; }
    int resourceCount() const { return static_cast<int>(mapping_.size()); }

private:
    struct BundleItem {
        std::string rel; // content path, e.g. resfile/image/imgres/mainPage/mainbk.svg
        std::filesystem::path file;
        resmgr::MappingInfo info;
        std::string assetName; // lower-case content path inside the bundle
        bool svg = false;
    };
    struct BuiltinItem {
        std::string rel;
        std::filesystem::path file;
        std::string outRel; // path below Resources/
        bool svg = false;
    };

    bool CheckOptions();
    bool CollectSources(std::map<std::string, std::filesystem::path>& sources);
    void Classify(const std::map<std::string, std::filesystem::path>& sources);
    void ClassifyResource(const std::string& rel, const std::filesystem::path& file);
    bool WriteBundles(SvgRasterizer& raster);
    bool WriteIndexFiles();
    bool WriteBuiltins(SvgRasterizer& raster);
    bool AddVerEntry(resmgr::VerInfo info, const std::filesystem::path& file);
    void Error(const std::string& message);
    bool Fatal(const std::string& message);

    ContentBuildOptions opt_;
    std::filesystem::path bundleDir_;
    std::filesystem::path resourcesDir_;
    std::vector<BundleItem> items_;
    std::vector<BuiltinItem> builtins_;
    std::vector<resmgr::MappingInfo> mapping_;
    std::vector<resmgr::VerInfo> bundleEntries_;
    resmgr::VerFileData versionData_;
    std::vector<std::string> keepBundleFiles_;
    std::vector<std::string> keepResourceFiles_;
    int errors_ = 0;
};
