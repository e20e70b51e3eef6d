/*
 * Builds the packaged output from a content folder and an optional overlay. Run drives the steps
 * in a fixed order: options are checked, files are gathered into a path-sorted map, sorted into
 * bundle items and built-in items, then written as zip bundles, index files and plain copies.
 * WriteBundles fills mapping_ and bundleEntries_, which WriteIndexFiles turns into the mapping and
 * version files, so the two cannot be swapped. The keep lists grow as outputs are written and tell
 * the final clean-up what to spare. Faults in single content files are counted in errors_ and
 * skipped, while bad options or failed output end the run.
 */
#include "tools/content-build/ContentBuilder.h"

#include <algorithm>
#include <climits>
#include <set>
#include <system_error>
#include <tuple>

#include "engine/core/Log.h"
#include "src/resmgr/ResType.h"
#include "tools/content-build/FileOps.h"
#include "tools/content-build/SvgRasterizer.h"
#include "tools/content-build/ZipWriter.h"

namespace fs = std::filesystem;
using resmgr::MappingInfo;
using resmgr::ResHelpper;
using resmgr::VerInfo;

namespace {

constexpr const char* kUpdateFolder = "update";
constexpr const char* kMainBundle = "main";
constexpr const char* kMappingBundle = "mapping";

// Matches the folder name exactly, case included, against the resource type names; the index is
// the kind, and -1 means no kind has that name.
int KindOfFolder(const std::string& name) {
    for (int k = 0; k < resmgr::ERT_MAX; ++k)
        if (name == resmgr::ResTypeName::name(k)) return k;
    return -1;
}

// Changes ASCII letters alone, so the result does not depend on the locale and the bytes of UTF-8
// characters pass through untouched.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::vector<std::string> SplitPath(const std::string& rel) {
    std::vector<std::string> parts;
    size_t start = 0;
    // The <= lets a final empty part through: "a/b" gives a and b, "a/" gives a and an empty part,
    // and an empty string gives one empty part, so the result has at least one element.
    while (start <= rel.size()) {
        size_t end = rel.find('/', start);
        if (end == std::string::npos) end = rel.size();
        parts.push_back(rel.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Path characters the line formats or the bundle names cannot carry.
bool HasBadChar(const std::string& s) {
    // Unsigned, because bytes of 0x80 and above would be negative in a signed char and count as
    // control characters.
    for (unsigned char c : s)
        if (c == '|' || c < 0x20 || c == 0x7F) return true;
    return false;
}

bool IsSvg(const std::string& ext) {
    return Lower(ext) == "svg";
}

// Already compressed formats are stored as they are.
bool StoreUncompressed(const std::string& ext) {
    std::string e = Lower(ext);
    return e == "png" || e == "ogg" || e == "jpg" || e == "jpeg";
}

// The path with its file extension replaced (the last "." of the last component).
std::string WithExtension(const std::string& rel, const std::string& ext) {
    size_t slash = rel.rfind('/');
    size_t dot = rel.rfind('.');
    // A dot before the last slash belongs to a folder, so "a.b/c" gets the extension appended, as
    // in "a.b/c.png", instead of being cut after "a.".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return rel + "." + ext;
    return rel.substr(0, dot + 1) + ext;
}

// Compares resolved paths, so different spellings of one folder and symbolic links to it count as
// equal; the weak form also accepts an output folder that does not exist yet.
bool SameLocation(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

} // namespace

ContentBuilder::ContentBuilder(ContentBuildOptions options) : opt_(std::move(options)) {
    bundleDir_ = opt_.outDir / "StreamingAssets" / "BundelRes";
    resourcesDir_ = opt_.outDir / "Resources";
    // The default lies beside the two folders that Run clears of stale files, not inside them, so
    // cached pictures survive from one build to the next.
    if (opt_.cacheDir.empty()) opt_.cacheDir = opt_.outDir / ".content-cache";
}

// For a fault limited to one piece of content: the build goes on, but errors_ above zero makes a
// finished Run return kContentErrors.
void ContentBuilder::Error(const std::string& message) {
    ++errors_;
    engine::Log::Error(message);
}

// For a fault that ends the build. The result is false in every case so that a bool step can log
// and leave in one statement; errors_ is not touched.
bool ContentBuilder::Fatal(const std::string& message) {
    engine::Log::Error(message);
    return false;
}

bool ContentBuilder::CheckOptions() {
    std::error_code ec;
    if (opt_.contentDir.empty() || !fs::is_directory(opt_.contentDir, ec))
        return Fatal("content folder '" + opt_.contentDir.string() + "' is not a folder");
    if (!opt_.variantDir.empty() && !fs::is_directory(opt_.variantDir, ec))
        return Fatal("variant folder '" + opt_.variantDir.string() + "' is not a folder");
    if (opt_.outDir.empty()) return Fatal("no output folder given");
    // With one folder for both, resourcesDir_ would be the source's own Resources folder, and the
    // stale-file clean-up would delete sources such as SVGs, whose outputs have another name.
    if (SameLocation(opt_.outDir, opt_.contentDir) ||
        (!opt_.variantDir.empty() && SameLocation(opt_.outDir, opt_.variantDir)))
        return Fatal("output folder must differ from the content folders");
    if (opt_.version.empty()) return Fatal("no version given");
    // The text goes into the line-based version file, where a line break would split its line.
    for (unsigned char c : opt_.version)
        if (c < 0x20 || c == 0x7F) return Fatal("version text holds a control character");
    return true;
}

bool ContentBuilder::CollectSources(std::map<std::string, fs::path>& sources) {
    static const char* kRoots[] = {"resfile", "Resources", "scenes"};
    std::vector<fs::path> layers = {opt_.contentDir};
    if (!opt_.variantDir.empty()) layers.push_back(opt_.variantDir);
    for (const fs::path& layer : layers) {
        for (const char* root : kRoots) {
            std::error_code ec;
            fs::path top = layer / root;
            // Neither layer has to hold all three roots; a missing one is skipped without an
            // error.
            if (!fs::is_directory(top, ec)) continue;
            auto it =
                fs::recursive_directory_iterator(top, fs::directory_options::skip_permission_denied, ec);
            // An error in ec ends the loop just as the end iterator does, so ec is tested
            // afterwards to tell a broken listing from a finished one.
            for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
                std::string name = it->path().filename().string();
                // Hidden files and folders (.git, editor swap files) are never content.
                if (!name.empty() && name[0] == '.') {
                    // Skipping the entry alone would still descend into a hidden folder.
                    if (it->is_directory(ec)) it.disable_recursion_pending();
                    continue;
                }
                if (!it->is_regular_file(ec)) continue;
                // The key is relative to the layer, so resfile/a.png in the variant meets the same
                // key as in the content folder. It still begins with the root's name, which
                // Classify tests.
                std::string rel = it->path().lexically_relative(layer).generic_string();
                sources[rel] = it->path(); // a later layer replaces an earlier one
            }
            if (ec) return Fatal("cannot list " + top.string() + ": " + ec.message());
        }
    }
    // Drops run after both layers are merged, so a drop also removes the variant's file at that
    // path.
    for (const std::string& drop : opt_.dropPaths) {
        std::string prefix = drop;
        while (!prefix.empty() && prefix.back() == '/')
            prefix.pop_back();
        size_t removed = 0;
        for (auto it = sources.begin(); it != sources.end();) {
            // The added slash keeps to whole path components: "resfile/a" matches resfile/a and
            // resfile/a/x.png but not resfile/ab.png.
            bool match = it->first == prefix || it->first.rfind(prefix + "/", 0) == 0;
            if (match) {
                it = sources.erase(it);
                ++removed;
            } else {
                ++it;
            }
        }
        // A drop that matches nothing is reported, which brings a mistyped path to light; "/" is
        // stripped to an empty prefix and ends up here too.
        if (prefix.empty() || removed == 0) Error("drop '" + drop + "' names no content file");
    }
    return true;
}

// Derives the bundle item from the path alone. For resfile/image/imgres/mainPage/mainbk.svg the
// kind folder is image, the bundle imgres, the resource name imgres/mainPage/mainbk (the bundle
// folder stays part of it), the extension png and the asset name
// assets/resfile/image/imgres/mainpage/mainbk.png. An early return leaves the file out of items_.
void ContentBuilder::ClassifyResource(const std::string& rel, const fs::path& file) {
    std::vector<std::string> parts = SplitPath(rel); // resfile, [update,] kind, ..., file
    size_t kindAt = 1;
    int update = 0;
    // More than two parts are required so that a file itself called update is not taken for the
    // folder.
    if (parts.size() > 2 && parts[1] == kUpdateFolder) {
        kindAt = 2;
        update = 1;
    }
    // A kind folder and a file below it are needed: resfile/x.png has 2 parts where kindAt 1 asks
    // for 3, and resfile/update/x.png has 3 where kindAt 2 asks for 4.
    if (parts.size() < kindAt + 2) {
        Error("content file " + rel + " is not inside a kind folder; left out");
        return;
    }
    int kind = KindOfFolder(parts[kindAt]);
    if (kind < 0) {
        Error("content file " + rel + " lies in unknown kind folder '" + parts[kindAt] + "'; left out");
        return;
    }
    const std::string& fileName = parts.back();
    size_t dot = fileName.rfind('.');
    // Refuses a name with no dot, or whose last dot is its first or last character, so name and
    // extension are both non-empty below.
    if (dot == std::string::npos || dot == 0 || dot + 1 == fileName.size()) {
        Error("content file " + rel + " has no extension; left out");
        return;
    }
    std::string ext = fileName.substr(dot + 1);
    if (Lower(ext) == "meta" || Lower(ext) == "md") return; // editor data and notes for authors
    if (HasBadChar(rel)) {
        Error("content file " + rel + " has '|' or a control character in its path; left out");
        return;
    }
    std::string name;
    // Starts after the kind folder and cuts the extension off the last part, so files that differ
    // just in extension, or in lying below update, get the same name and meet in Classify's
    // duplicate check.
    for (size_t i = kindAt + 1; i < parts.size(); ++i) {
        if (!name.empty()) name += "/";
        name += i + 1 == parts.size() ? fileName.substr(0, dot) : parts[i];
    }
    BundleItem item;
    item.rel = rel;
    item.file = file;
    item.svg = IsSvg(ext);
    item.info.szFileName = name;
    // Describes what the bundle will hold, the rasterised PNG, and not the source file.
    item.info.szExtName = item.svg ? "png" : ext;
    item.info.nResType = kind;
    // A file directly in the kind folder goes to the main bundle, which it shares with files under
    // a folder that is itself called main.
    item.info.szBundleName = parts.size() == kindAt + 2 ? kMainBundle : parts[kindAt + 1];
    item.info.nIsUpdate = update;
    // Lower-casing can make two paths equal, such as A.png and a.png, which is why Classify checks
    // asset names separately from resource names.
    item.assetName = Lower("assets/" + (item.svg ? WithExtension(rel, "png") : rel));
    items_.push_back(std::move(item));
}

// Splits the merged sources into items_ and builtins_, then drops duplicates from both. The map is
// sorted, so which of two clashing files stays depends on their paths and not on the order of the
// directory listing.
void ContentBuilder::Classify(const std::map<std::string, fs::path>& sources) {
    for (const auto& [rel, file] : sources) {
        if (rel.rfind("resfile/", 0) == 0) {
            ClassifyResource(rel, file);
            continue;
        }
        std::string ext = fs::path(rel).extension().string();
        // extension() returns the dot as well, unlike the bare extensions used for bundle items.
        if (Lower(ext) == ".meta" || Lower(ext) == ".md") continue;
        BuiltinItem b;
        b.rel = rel;
        b.file = file;
        b.svg = Lower(ext) == ".svg";
        // The prefix is 10 characters long, so Resources/ui/a.svg becomes ui/a.png, while
        // scenes/a.txt keeps its folder and lands in Resources/scenes.
        std::string below = rel.rfind("Resources/", 0) == 0 ? rel.substr(10) : rel; // scenes/ stays
        b.outRel = b.svg ? WithExtension(below, "png") : below;
        builtins_.push_back(std::move(b));
    }

    // One resource per name and kind, one asset per name and bundle: the first in path order stays.
    std::map<std::pair<int, std::string>, std::string> names;
    std::map<std::pair<std::string, std::string>, std::string> assets;
    std::vector<BundleItem> kept;
    for (BundleItem& item : items_) {
        // The update flag is not in the key, so the same name under resfile/image and
        // resfile/update/image clashes.
        auto nameKey = std::make_pair(item.info.nResType, item.info.szFileName);
        std::string abFile =
            ResHelpper::GetABFileName(item.info.nResType, item.info.szBundleName, item.info.nIsUpdate);
        auto assetKey = std::make_pair(abFile, item.assetName);
        if (auto it = names.find(nameKey); it != names.end()) {
            Error("resource name '" + item.info.szFileName + "' of kind " +
                  resmgr::ResTypeName::name(item.info.nResType) + " comes from both " + it->second + " and " +
                  item.rel + "; " + item.rel + " left out");
            continue;
        }
        if (auto it = assets.find(assetKey); it != assets.end()) {
            Error("asset name '" + item.assetName + "' in " + abFile + " comes from both " + it->second +
                  " and " + item.rel + "; " + item.rel + " left out");
            continue;
        }
        // Both keys are recorded after an item has passed both checks, so a rejected item cannot
        // block a later one.
        names.emplace(nameKey, item.rel);
        assets.emplace(assetKey, item.rel);
        kept.push_back(std::move(item));
    }
    items_ = std::move(kept);

    std::map<std::string, std::string> outs;
    std::vector<BuiltinItem> keptBuiltins;
    for (BuiltinItem& b : builtins_) {
        // Resources/scenes/a.txt and scenes/a.txt both lead to scenes/a.txt; the first of these
        // sorts earlier and stays.
        if (auto it = outs.find(b.outRel); it != outs.end()) {
            Error("built-in resource Resources/" + b.outRel + " comes from both " + it->second + " and " +
                  b.rel + "; " + b.rel + " left out");
            continue;
        }
        outs.emplace(b.outRel, b.rel);
        keptBuiltins.push_back(std::move(b));
    }
    builtins_ = std::move(keptBuiltins);
}

// Completes info with the size and fingerprints of the file on disk, so the file must have its
// final bytes before the call. False ends the build.
bool ContentBuilder::AddVerEntry(VerInfo info, const fs::path& file) {
    std::error_code ec;
    auto size = fs::file_size(file, ec);
    if (ec) return Fatal("cannot stat " + file.string() + ": " + ec.message());
    if (size > static_cast<uintmax_t>(INT_MAX)) {
        Error(file.filename().string() + " is larger than a version file can state; left out of it");
        return true;
    }
    info.szMd5 = ResHelpper::getFileHash(file.string());
    info.szCkCode = ResHelpper::GetFileCheckCode(file.string());
    if (info.szMd5.empty() || info.szCkCode.empty()) return Fatal("cannot fingerprint " + file.string());
    info.nFileSize = static_cast<int>(size);
    bundleEntries_.push_back(std::move(info));
    return true;
}

bool ContentBuilder::WriteBundles(SvgRasterizer& raster) {
    using Key = std::tuple<int, std::string, int>;
    // The ordered map gives the same bundle order in each run. Its pointers refer into items_,
    // which must not change while groups is in use.
    std::map<Key, std::vector<const BundleItem*>> groups;
    for (const BundleItem& item : items_)
        groups[{item.info.nResType, item.info.szBundleName, item.info.nIsUpdate}].push_back(&item);

    for (const auto& [key, members] : groups) {
        const auto& [kind, bundle, update] = key;
        std::string abFile = ResHelpper::GetABFileName(kind, bundle, update);
        std::vector<ZipWriter::Entry> entries;
        std::vector<MappingInfo> infos;
        for (const BundleItem* item : members) {
            fs::path from = item->file;
            if (item->svg) {
                from = raster.Rasterize(item->file);
                // An empty path means failure. Rasterize has logged the cause already; the error
                // here names the content file and adds it to the count.
                if (from.empty()) {
                    Error("picture " + item->rel + " could not be rasterised; left out");
                    continue;
                }
            }
            ZipWriter::Entry e;
            e.name = item->assetName;
            e.store = StoreUncompressed(item->info.szExtName);
            std::string error;
            if (!FileOps::ReadFile(from, e.data, error)) {
                Error(error + "; " + item->rel + " left out");
                continue;
            }
            entries.push_back(std::move(e));
            // Added together with the entry, so the mapping cannot name a resource that failed to
            // be read.
            infos.push_back(item->info);
        }
        // Nothing is written and no name is kept, so a bundle file left by an earlier build is
        // removed as stale at the end.
        if (entries.empty()) continue;
        // A fixed entry order helps unchanged content give the same bytes, which ReplaceIfChanged
        // needs to leave the old file alone. infos is not matched to entries by index, so it need
        // not follow.
        std::sort(entries.begin(), entries.end(),
                  [](const ZipWriter::Entry& a, const ZipWriter::Entry& b) { return a.name < b.name; });
        fs::path target = bundleDir_ / abFile;
        fs::path tmp = bundleDir_ / (abFile + ".new");
        std::string error;
        if (!ZipWriter::Write(tmp, entries, error) || !FileOps::ReplaceIfChanged(tmp, target, error))
            return Fatal("cannot write bundle " + abFile + ": " + error);
        keepBundleFiles_.push_back(abFile);
        mapping_.insert(mapping_.end(), infos.begin(), infos.end());
        VerInfo v;
        v.szABName = bundle;
        v.nType = kind;
        v.nIsNeedUpdate = update;
        if (!AddVerEntry(std::move(v), target)) return false;
    }
    return true;
}

bool ContentBuilder::WriteIndexFiles() {
    // A fixed order keeps the bytes of the mapping file, and so its fingerprint, the same while
    // the content is the same.
    std::sort(mapping_.begin(), mapping_.end(), [](const MappingInfo& a, const MappingInfo& b) {
        return std::tie(a.nResType, a.szBundleName, a.nIsUpdate, a.szFileName) <
               std::tie(b.nResType, b.szBundleName, b.nIsUpdate, b.szFileName);
    });
    std::string error;
    fs::path mappingPath = bundleDir_ / ResHelpper::kMappingFile;
    if (!FileOps::WriteIfChanged(mappingPath, ResHelpper::FormatMappingFile(mapping_), error))
        return Fatal(error);
    keepBundleFiles_.push_back(ResHelpper::kMappingFile);

    // The bundle lines are set aside because AddVerEntry appends to bundleEntries_, which then
    // holds just the mapping's line; clear() gives the moved-from vector a known empty state.
    std::vector<VerInfo> bundles = std::move(bundleEntries_);
    bundleEntries_.clear();
    VerInfo m;
    m.szABName = kMappingBundle;
    m.nType = ResHelpper::kMappingKind;
    if (!AddVerEntry(std::move(m), mappingPath)) return false;
    versionData_ = resmgr::VerFileData{};
    versionData_.szVersion = opt_.version;
    for (VerInfo& e : bundleEntries_)
        versionData_.Add(std::move(e)); // the mapping file's line comes first
    for (VerInfo& e : bundles)
        versionData_.Add(std::move(e));
    // Written after the bundles and the mapping it describes, so a failure in an earlier step
    // leaves the previous version file in place.
    if (!FileOps::WriteIfChanged(bundleDir_ / ResHelpper::kVersionFile,
                                 ResHelpper::FormatVerFile(versionData_), error))
        return Fatal(error);
    keepBundleFiles_.push_back(ResHelpper::kVersionFile);
    return true;
}

bool ContentBuilder::WriteBuiltins(SvgRasterizer& raster) {
    std::string error;
    for (const BuiltinItem& b : builtins_) {
        fs::path from = b.file;
        if (b.svg) {
            from = raster.Rasterize(b.file);
            if (from.empty()) {
                Error("picture " + b.rel + " could not be rasterised; left out");
                continue;
            }
        }
        // A failed copy ends the build, whereas a picture that cannot be rasterised costs just
        // that one file.
        if (!FileOps::CopyIfChanged(from, resourcesDir_ / b.outRel, error)) return Fatal(error);
        keepResourceFiles_.push_back(b.outRel);
    }
    std::error_code ec;
    // A missing font counts as a content error, so the remaining output is still finished and
    // cleaned up.
    if (opt_.fontPath.empty() || !fs::is_regular_file(opt_.fontPath, ec)) {
        Error("font " + opt_.fontPath.string() +
              " not found (install fonts-wqy-microhei); no text will show");
        return true;
    }
    std::string fontName = opt_.fontPath.filename().string();
    // The font goes to the top of Resources, where a built-in file may already have that name;
    // copying would overwrite it.
    if (std::find(keepResourceFiles_.begin(), keepResourceFiles_.end(), fontName) !=
        keepResourceFiles_.end()) {
        Error("built-in resource " + fontName + " clashes with the font's name; font not copied");
        return true;
    }
    if (!FileOps::CopyIfChanged(opt_.fontPath, resourcesDir_ / fontName, error)) return Fatal(error);
    keepResourceFiles_.push_back(fontName);
    return true;
}

// One object serves one build, since the lists filled along the way are not cleared at the start.
ContentBuilder::Result ContentBuilder::Run() {
    if (!CheckOptions()) return kFailed;
    std::map<std::string, fs::path> sources;
    if (!CollectSources(sources)) return kFailed;
    Classify(sources);

    std::error_code ec;
    fs::create_directories(bundleDir_, ec);
    if (ec) {
        Fatal("cannot create " + bundleDir_.string() + ": " + ec.message());
        return kFailed;
    }
    fs::create_directories(resourcesDir_, ec);
    if (ec) {
        Fatal("cannot create " + resourcesDir_.string() + ": " + ec.message());
        return kFailed;
    }
    SvgRasterizer raster(opt_.rsvgConvert, opt_.cacheDir);
    // The chain stops at the first step that fails. Returning here skips the clean-up, so old
    // files are not deleted on the strength of an incomplete keep list.
    if (!WriteBundles(raster) || !WriteIndexFiles() || !WriteBuiltins(raster)) return kFailed;

    // Temporary files left behind by an interrupted run are in neither keep list, so they go as
    // well.
    int stale = FileOps::RemoveOthers(bundleDir_, {keepBundleFiles_.begin(), keepBundleFiles_.end()}) +
                FileOps::RemoveOthers(resourcesDir_, {keepResourceFiles_.begin(), keepResourceFiles_.end()});
    engine::Log::Info("content-build " + opt_.version + ": " + std::to_string(bundleCount()) + " bundles, " +
                      std::to_string(resourceCount()) + " resources, " +
                      std::to_string(keepResourceFiles_.size()) + " built-in files; pictures rasterised " +
                      std::to_string(raster.rasterisedCount()) + ", reused " +
                      std::to_string(raster.reusedCount()) + "; stale files removed " +
                      std::to_string(stale) + (errors_ ? "; content errors " + std::to_string(errors_) : ""));
    return errors_ ? kContentErrors : kOk;
}
