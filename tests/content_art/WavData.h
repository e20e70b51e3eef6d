#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A WAV file as it lies on disk: its format chunk and its 16-bit samples.
struct WavData {
    uint32_t riffSize = 0; // the RIFF chunk's stated size
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t byteRate = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint32_t dataBytes = 0;
    std::vector<int16_t> samples; // only for 16-bit data

    double Seconds() const { return sampleRate ? static_cast<double>(samples.size()) / sampleRate : 0; }
    // Samples scaled to [-1, 1).
    std::vector<double> Normalised() const;

    // Parses a whole file (RIFF/WAVE, chunks in any order, unknown chunks skipped). False, with
    // `error` set, when the header, the "fmt " or the "data" chunk is missing or cut short.
    static bool Parse(const std::vector<uint8_t>& bytes, WavData& out, std::string& error);
    static bool Read(const std::string& path, WavData& out, std::string& error);
};
