/*
 * Builds a complete WAV image in memory, then saves it in a single write. Encode appends header
 * fields and samples through the small byte helpers, which shift values out low byte first, so the
 * output is little-endian whatever the host's byte order.
 */
#include "tools/sound-synth/WavFile.h"

#include <cmath>
#include <fstream>

#include "engine/core/Log.h"

namespace {

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xff));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xff));
}

void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

} // namespace

std::vector<uint8_t> WavFile::Encode(const std::vector<float>& samples, int sampleRate) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field: 44 - 8 = 36 header bytes, plus the
    // samples.
    Put32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1); // PCM
    Put16(out, 1); // mono
    Put32(out, static_cast<uint32_t>(sampleRate));
    // Bytes per second: at 44100 Hz, two bytes per sample give 88200.
    Put32(out, static_cast<uint32_t>(sampleRate) * 2);
    Put16(out, 2);
    Put16(out, 16);
    PutTag(out, "data");
    Put32(out, dataBytes);
    for (float s : samples) {
        // NaN and infinities become silence, as lround has no usable result for them. Full scale
        // maps to 32767 and -32767, so the int16_t cast cannot overflow.
        float c = std::isfinite(s) ? std::fmax(-1.0f, std::fmin(1.0f, s)) : 0.0f;
        long v = std::lround(c * 32767.0f);
        Put16(out, static_cast<uint16_t>(static_cast<int16_t>(v)));
    }
    return out;
}

bool WavFile::Write(const std::string& path, const std::vector<float>& samples, int sampleRate) {
    std::vector<uint8_t> bytes = Encode(samples, sampleRate);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        engine::Log::Error("cannot open " + path + " for writing");
        return false;
    }
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes buffered bytes, so a write error may surface only here; keep the check after
    // it.
    file.close();
    if (!file) {
        engine::Log::Error("cannot write " + path);
        return false;
    }
    return true;
}
