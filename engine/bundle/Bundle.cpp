#include "engine/bundle/Bundle.h"

#include <zip.h>

#include <algorithm>
#include <filesystem>

#include "engine/bundle/AssetPath.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

std::string ZipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

std::string StemOf(const std::string& name) {
    const std::string_view ext = AssetPath::Extension(name);
    if (ext.empty()) return {};
    return name.substr(0, name.size() - ext.size() - 1);
}

std::string LastComponent(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

std::string StripTrailingSlashes(std::string text) {
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

} // namespace

std::shared_ptr<Bundle> Bundle::OpenFile(const std::string& path) {
    if (path.empty()) {
        Log::Error("Bundle: no file path given by OpenFile");
        return nullptr;
    }
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        Log::Error("Bundle '" + path + "': no such file");
        return nullptr;
    }
    if (!std::filesystem::is_regular_file(status)) {
        Log::Error("Bundle '" + path + "': not a regular file");
        return nullptr;
    }
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        Log::Error("Bundle '" + path + "': cannot read its size: " + ec.message());
        return nullptr;
    }
    // libzip takes an empty file for an empty archive; for us it is a failed download.
    if (size == 0) {
        Log::Error("Bundle '" + path + "': file is empty, not a bundle");
        return nullptr;
    }
    int code = 0;
    zip* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) {
        Log::Error("Bundle '" + path + "': not a readable zip archive: " + ZipErrorText(code));
        return nullptr;
    }
    std::shared_ptr<Bundle> bundle(new Bundle());
    bundle->source_ = path;
    bundle->archive_ = archive;
    return Index(std::move(bundle));
}

std::shared_ptr<Bundle> Bundle::OpenMemory(std::vector<std::uint8_t> bytes, std::string label) {
    if (bytes.empty()) {
        Log::Error("Bundle '" + label + "': no bytes, not a bundle");
        return nullptr;
    }
    std::shared_ptr<Bundle> bundle(new Bundle());
    bundle->source_ = std::move(label);
    bundle->bytes_ = std::move(bytes);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_buffer_create(bundle->bytes_.data(), bundle->bytes_.size(), 0, &error);
    if (!src) {
        Log::Error("Bundle '" + bundle->source_ + "': " + zip_error_strerror(&error));
        zip_error_fini(&error);
        return nullptr;
    }
    zip* archive = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive) {
        Log::Error("Bundle '" + bundle->source_ + "': not a readable zip archive: " + zip_error_strerror(&error));
        zip_error_fini(&error);
        zip_source_free(src);
        return nullptr;
    }
    zip_error_fini(&error);
    bundle->archive_ = archive;
    return Index(std::move(bundle));
}

Bundle::~Bundle() {
    if (archive_) zip_discard(archive_);
}

std::shared_ptr<Bundle> Bundle::Index(std::shared_ptr<Bundle> bundle) {
    const zip_int64_t count = zip_get_num_entries(bundle->archive_, 0);
    if (count < 0) {
        Log::Error("Bundle '" + bundle->source_ + "': cannot list its entries");
        return nullptr;
    }
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(bundle->archive_, static_cast<zip_uint64_t>(i), 0);
        if (!raw) {
            Log::Warning("Bundle '" + bundle->source_ + "': entry " + std::to_string(i) + " has no name, skipped");
            continue;
        }
        std::string name = AssetPath::Normalize(raw);
        if (name.empty() || name.back() == '/') continue; // folder entries
        if (bundle->byName_.count(name)) {
            Log::Warning("Bundle '" + bundle->source_ + "': duplicate asset '" + name + "', first one kept");
            continue;
        }
        const std::size_t pos = bundle->names_.size();
        bundle->byName_.emplace(name, pos);
        const std::string stem = StemOf(name);
        if (!stem.empty()) bundle->byStem_.emplace(LastComponent(stem), pos);
        bundle->entryIndex_.push_back(static_cast<std::uint64_t>(i));
        bundle->names_.push_back(std::move(name));
    }
    return bundle;
}

long long Bundle::IndexOf(std::string_view fullName) const {
    const auto it = byName_.find(AssetPath::Normalize(fullName));
    return it == byName_.end() ? -1 : static_cast<long long>(it->second);
}

bool Bundle::Contains(std::string_view fullName) const { return IndexOf(fullName) >= 0; }

bool Bundle::Read(std::string_view fullName, std::vector<std::uint8_t>& out) const {
    out.clear();
    const long long pos = IndexOf(fullName);
    if (pos < 0) {
        Log::Error("Bundle '" + source_ + "': no asset '" + std::string(fullName) + "' by Read");
        return false;
    }
    const std::string& name = names_[static_cast<std::size_t>(pos)];
    const zip_uint64_t entry = entryIndex_[static_cast<std::size_t>(pos)];
    auto fail = [&](const std::string& why) {
        out.clear();
        Log::Error("Bundle '" + source_ + "': asset '" + name + "' is damaged: " + why);
        return false;
    };

    std::lock_guard<std::mutex> lock(readMutex_);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive_, entry, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return fail(zip_strerror(archive_));
    if (st.size > kMaxAssetBytes) return fail("declared size " + std::to_string(st.size) + " bytes is too large");
    zip_file_t* file = zip_fopen_index(archive_, entry, 0);
    if (!file) return fail(zip_strerror(archive_));
    out.resize(static_cast<std::size_t>(st.size));
    std::uint64_t got = 0;
    std::string error;
    while (got < st.size) {
        const zip_int64_t n = zip_fread(file, out.data() + got, st.size - got);
        if (n < 0) {
            error = zip_file_strerror(file);
            break;
        }
        if (n == 0) {
            error = "data ends after " + std::to_string(got) + " of " + std::to_string(st.size) + " bytes";
            break;
        }
        got += static_cast<std::uint64_t>(n);
    }
    if (error.empty()) {
        // libzip checks the CRC only when a read reaches the end of the entry.
        std::uint8_t extra = 0;
        const zip_int64_t n = zip_fread(file, &extra, 1);
        if (n < 0)
            error = zip_file_strerror(file);
        else if (n > 0)
            error = "more data than its declared size";
    }
    const int closed = zip_fclose(file);
    if (error.empty() && closed != 0) error = ZipErrorText(closed);
    if (!error.empty()) return fail(error);
    return true;
}

bool Bundle::ReadText(std::string_view fullName, std::string& out) const {
    std::vector<std::uint8_t> bytes;
    const bool ok = Read(fullName, bytes);
    out.assign(bytes.begin(), bytes.end());
    return ok;
}

std::vector<std::string> Bundle::FindAll(std::string_view name, AssetType type) const {
    const std::string wanted = StripTrailingSlashes(AssetPath::Normalize(name));
    if (wanted.empty()) {
        Log::Error("Bundle '" + source_ + "': empty asset name by Find");
        return {};
    }
    const std::string tail = "/" + wanted;
    std::vector<std::size_t> hits;
    const auto range = byStem_.equal_range(LastComponent(wanted));
    for (auto it = range.first; it != range.second; ++it) {
        const std::string& full = names_[it->second];
        if (!AssetTypes::Matches(full, type)) continue;
        const std::string stem = StemOf(full);
        if (stem == wanted || EndsWith(stem, tail)) hits.push_back(it->second);
    }
    std::sort(hits.begin(), hits.end(), [&](std::size_t a, std::size_t b) {
        if (names_[a].size() != names_[b].size()) return names_[a].size() < names_[b].size();
        return a < b;
    });
    std::vector<std::string> out;
    out.reserve(hits.size());
    for (std::size_t p : hits) out.push_back(names_[p]);
    return out;
}

std::string Bundle::Find(std::string_view name, AssetType type) const {
    std::vector<std::string> all = FindAll(name, type);
    if (all.empty()) return {};
    if (all.size() > 1)
        Log::Warning("Bundle '" + source_ + "': " + AssetTypes::Name(type) + " name '" + std::string(name) +
                     "' matches " + std::to_string(all.size()) + " assets, using '" + all.front() + "'");
    return all.front();
}

bool Bundle::ReadByName(std::string_view name, AssetType type, std::vector<std::uint8_t>& out) const {
    out.clear();
    const std::string full = Find(name, type);
    if (full.empty()) return false;
    return Read(full, out);
}

std::vector<std::string> Bundle::ListFolder(std::string_view folder, AssetType type, bool recursive) const {
    const std::string dir = StripTrailingSlashes(AssetPath::Normalize(folder));
    std::vector<std::string> out;
    for (const std::string& name : names_) {
        if (!AssetTypes::Matches(name, type)) continue;
        if (dir.empty()) {
            if (recursive || name.find('/') == std::string::npos) out.push_back(name);
            continue;
        }
        // Every place where the folder appears as whole components, e.g. "a/x/a/x/f.png" for "a/x".
        bool listed = false;
        for (size_t at = 0; !listed && at + dir.size() < name.size(); ++at) {
            if (at > 0 && name[at - 1] != '/') continue;
            if (name.compare(at, dir.size(), dir) != 0 || name[at + dir.size()] != '/') continue;
            const std::string_view rest = std::string_view(name).substr(at + dir.size() + 1);
            if (recursive || rest.find('/') == std::string_view::npos) listed = true;
        }
        if (listed) out.push_back(name);
    }
    return out;
}

} // namespace engine
