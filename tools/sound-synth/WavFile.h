#pragma once
#include <cstdint>
#include <string>
#include <vector>

// 16-bit mono PCM WAV files.
class WavFile {
public:
    // The whole file: RIFF header, "fmt " chunk (PCM, 1 channel, 16 bits) and "data" chunk.
    // Samples are in [-1, 1]; values outside are clamped, each rounded to the nearest step.
    static std::vector<uint8_t> Encode(const std::vector<float>& samples, int sampleRate);

    // Writes Encode(...) to `path` (replacing it). False, with an error logged, when the file
    // cannot be written.
    static bool Write(const std::string& path, const std::vector<float>& samples, int sampleRate);
};
