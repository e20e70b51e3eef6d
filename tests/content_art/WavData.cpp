/*
 * Turns the raw bytes of a WAV file into format fields and 16-bit samples by walking its list of
 * chunks. Read loads the bytes and hands them to Parse, which does the checking. The byte helpers
 * test no bounds, so Parse must prove that a range lies inside the buffer before it calls them.
 */
#include "tests/content_art/WavData.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

uint16_t Get16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
bool Tag(const std::vector<uint8_t>& b, size_t at, const char* tag) {
    return std::memcmp(&b[at], tag, 4) == 0;
}

} // namespace

std::vector<double> WavData::Normalised() const {
    std::vector<double> out(samples.size());
    // Dividing by 32768 maps -32768 to exactly -1.0 and 32767 to about 0.99997.
    for (size_t i = 0; i < samples.size(); ++i)
        out[i] = samples[i] / 32768.0;
    return out;
}

bool WavData::Parse(const std::vector<uint8_t>& b, WavData& out, std::string& error) {
    // Clears what an earlier parse left in a reused object.
    out = WavData{};
    if (b.size() < 12 || !Tag(b, 0, "RIFF") || !Tag(b, 8, "WAVE")) {
        error = "not a RIFF/WAVE file";
        return false;
    }
    out.riffSize = Get32(b, 4);
    bool haveFormat = false, haveData = false;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        const uint32_t size = Get32(b, at + 4);
        const size_t body = at + 8;
        // The loop condition gives body <= b.size(), so this subtraction cannot wrap; it also
        // bounds every read from the chunk body below.
        if (size > b.size() - body) {
            error = "chunk at byte " + std::to_string(at) + " runs past the end of the file";
            return false;
        }
        if (Tag(b, at, "fmt ")) {
            if (size < 16) {
                error = "format chunk too short";
                return false;
            }
            out.formatTag = Get16(b, body);
            out.channels = Get16(b, body + 2);
            out.sampleRate = Get32(b, body + 4);
            out.byteRate = Get32(b, body + 8);
            out.blockAlign = Get16(b, body + 12);
            out.bitsPerSample = Get16(b, body + 14);
            haveFormat = true;
        } else if (Tag(b, at, "data")) {
            out.dataBytes = size;
            if (out.bitsPerSample == 16) {
                out.samples.resize(size / 2);
                for (size_t i = 0; i < out.samples.size(); ++i)
                    out.samples[i] = static_cast<int16_t>(Get16(b, body + 2 * i));
            }
            haveData = true;
        }
        // A 5-byte chunk at byte 12 has its body at 20 and the next chunk at 26, not 25.
        at = body + size + (size & 1); // chunks are padded to an even length
    }
    if (!haveFormat || !haveData) {
        error = !haveFormat ? "no format chunk before the end" : "no data chunk";
        return false;
    }
    return true;
}

bool WavData::Read(const std::string& path, WavData& out, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    // The parentheses around the first iterator stop this from being read as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return Parse(bytes, out, error);
}
