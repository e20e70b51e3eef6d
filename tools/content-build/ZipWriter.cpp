#include "tools/content-build/ZipWriter.h"

#include <zip.h>

#include <system_error>

namespace {

// 2020-01-01 00:00:00 in the process's time zone (main sets UTC). Any fixed instant after 1980
// serves: zip stores local DOS time, so a fixed value is what keeps builds identical.
constexpr time_t kEntryTime = 1577836800;

std::string ZipError(zip_t* za) {
    const char* text = za ? zip_strerror(za) : nullptr;
    return text ? text : "unknown libzip error";
}

} // namespace

bool ZipWriter::Write(const std::filesystem::path& file, const std::vector<Entry>& entries,
                      std::string& error) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
    int code = 0;
    zip_t* za = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        error = std::string("cannot create ") + file.string() + ": " + zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return false;
    }
    for (const Entry& e : entries) {
        // The archive only borrows the bytes; `entries` outlives zip_close below.
        zip_source_t* src = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
        if (!src) {
            error = e.name + ": " + ZipError(za);
            zip_discard(za);
            return false;
        }
        zip_int64_t idx = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
        if (idx < 0) {
            error = e.name + ": " + ZipError(za);
            zip_source_free(src);
            zip_discard(za);
            return false;
        }
        auto index = static_cast<zip_uint64_t>(idx);
        if (zip_set_file_compression(za, index, e.store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9) != 0 ||
            zip_file_set_mtime(za, index, kEntryTime, 0) != 0) {
            error = e.name + ": " + ZipError(za);
            zip_discard(za);
            return false;
        }
    }
    if (zip_close(za) != 0) {
        error = file.string() + ": " + ZipError(za);
        zip_discard(za);
        std::filesystem::remove(file, ec);
        return false;
    }
    return true;
}
