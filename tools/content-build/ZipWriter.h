#pragma once
#include <filesystem>
#include <string>
#include <vector>

// Writes one bundle: a zip archive whose bytes depend only on its entries (fixed entry time,
// no file attributes), so unchanged content gives an unchanged bundle and an unchanged MD5.
class ZipWriter {
public:
    struct Entry {
        std::string name; // asset name inside the archive
        std::vector<unsigned char> data;
        bool store = false; // true: no compression (data already compressed)
    };

    // Writes `entries` in the given order to `file`, replacing it. False with `error` set when
    // libzip fails; no partial file is left under `file` then.
    static bool Write(const std::filesystem::path& file, const std::vector<Entry>& entries,
                      std::string& error);
};
