/*
 * Collects named assets in memory and turns them into a zip archive, either as bytes or as a file.
 * Add checks and lowers each name and keeps the bytes; Write hands the kept entries to libzip,
 * which builds the archive in a memory buffer that is then copied out; WriteFile puts that result
 * on disk. Writing leaves the entries in place, so more can be added and the archive written
 * again.
 */
#include "engine/bundle/BundleWriter.h"

#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/bundle/AssetPath.h"
#include "engine/bundle/AssetType.h"
#include "engine/bundle/Bundle.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// 2020-01-01 00:00:00 UTC: any fixed instant would do.
constexpr time_t kEntryTime = 1577836800;

// Just the end-of-central-directory record: libzip writes nothing for an archive without entries.
const std::vector<std::uint8_t> kEmptyArchive = {'P', 'K', 5, 6, 0, 0, 0, 0, 0, 0, 0,
                                                 0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0};

// Compares with lower-case extensions only, which is enough because Add lowers each name before
// keeping it. Anything else, such as "jpg", is deflated.
bool StoredAsIs(const std::string& name) {
    const std::string ext(AssetPath::Extension(name));
    return ext == "png" || ext == "ogg";
}

} // namespace

bool BundleWriter::Add(std::string_view name, std::vector<std::uint8_t> bytes) {
    if (!AssetPath::IsSafeEntryName(name)) {
        Log::Error("BundleWriter: unsafe asset name '" + std::string(name) + "' by Add");
        return false;
    }
    std::string lower = AssetPath::Lower(name);
    // The lowered name is the key, so "UI/Icon.PNG" after "ui/icon.png" is refused as a duplicate.
    if (names_.count(lower)) {
        Log::Error("BundleWriter: asset '" + lower + "' added twice");
        return false;
    }
    if (bytes.size() > Bundle::kMaxAssetBytes) {
        Log::Error("BundleWriter: asset '" + lower + "' is larger than a bundle may hold");
        return false;
    }
    names_.insert(lower);
    entries_.push_back(Entry{std::move(lower), std::move(bytes)});
    return true;
}

bool BundleWriter::AddText(std::string_view name, std::string_view text) {
    return Add(name, std::vector<std::uint8_t>(text.begin(), text.end()));
}

bool BundleWriter::Write(std::vector<std::uint8_t>& out) const {
    out.clear();
    if (entries_.empty()) {
        out = kEmptyArchive;
        return true;
    }
    zip_error_t error;
    zip_error_init(&error);
    auto fail = [&](const std::string& why) {
        Log::Error("BundleWriter: cannot build the archive: " + why);
        out.clear();
        return false;
    };
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) {
        const std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        return fail(why);
    }
    zip* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        const std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        // A failed open leaves the source with the caller, so it is freed here.
        zip_source_free(buffer);
        return fail(why);
    }
    zip_error_fini(&error);
    zip_source_keep(buffer); // it must outlive zip_close, which writes into it

    for (const Entry& e : entries_) {
        // The last argument 0 means libzip neither copies nor frees the bytes; it reads them in
        // zip_close, so entries_ must stay unchanged until then.
        zip_source_t* data = zip_source_buffer(archive, e.bytes.data(), e.bytes.size(), 0);
        if (!data) {
            const std::string why = zip_strerror(archive);
            // Discarding releases the archive's own reference to the buffer; the one taken by
            // zip_source_keep needs a free of its own.
            zip_discard(archive);
            zip_source_free(buffer);
            return fail(why);
        }
        const zip_int64_t index = zip_file_add(archive, e.name.c_str(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            const std::string why = e.name + ": " + zip_strerror(archive);
            // zip_file_add takes over the source only when it succeeds, so after a failure it is
            // still ours to free.
            zip_source_free(data);
            zip_discard(archive);
            zip_source_free(buffer);
            return fail(why);
        }
        const auto i = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(archive, i, StoredAsIs(e.name) ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) != 0 ||
            zip_file_set_mtime(archive, i, kEntryTime, 0) != 0) {
            const std::string why = e.name + ": " + zip_strerror(archive);
            zip_discard(archive);
            zip_source_free(buffer);
            return fail(why);
        }
    }
    // Compression and writing happen here. On failure the archive stays open and has to be
    // discarded.
    if (zip_close(archive) != 0) {
        const std::string why = zip_strerror(archive);
        zip_discard(archive);
        zip_source_free(buffer);
        return fail(why);
    }

    // The finished archive is read back from the buffer: the position after seeking to the end is
    // its size, and the second seek returns to the start for the read.
    bool ok = zip_source_open(buffer) == 0;
    zip_int64_t size = -1;
    if (ok) ok = zip_source_seek(buffer, 0, SEEK_END) == 0 && (size = zip_source_tell(buffer)) >= 0 &&
                 zip_source_seek(buffer, 0, SEEK_SET) == 0;
    if (ok) {
        out.resize(static_cast<std::size_t>(size));
        ok = size == 0 || zip_source_read(buffer, out.data(), static_cast<zip_uint64_t>(size)) == size;
        zip_source_close(buffer);
    }
    std::string why;
    // The message belongs to the source, so it is copied before the source is freed.
    if (!ok) why = zip_error_strerror(zip_source_error(buffer));
    zip_source_free(buffer);
    if (!ok) return fail(why);
    return true;
}

bool BundleWriter::WriteFile(const std::string& path) const {
    if (path.empty()) {
        Log::Error("BundleWriter: no file path given by WriteFile");
        return false;
    }
    std::vector<std::uint8_t> bytes;
    if (!Write(bytes)) return false;
    std::error_code ec;
    const std::filesystem::path target(path);
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) {
        Log::Error("BundleWriter '" + path + "': cannot create its folder: " + ec.message());
        return false;
    }
    // Placed beside the target, so that the rename stays within one folder.
    const std::string temp = path + ".tmp";
    {
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        file.close();
        // Checked after close, so a failed open, write or final flush all end up here.
        if (!file) {
            Log::Error("BundleWriter '" + path + "': cannot write " + temp);
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        Log::Error("BundleWriter '" + path + "': cannot replace the file: " + ec.message());
        // remove overwrites ec, which is why the rename's message is logged first.
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

} // namespace engine
