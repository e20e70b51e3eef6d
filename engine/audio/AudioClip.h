#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Asset.h"

struct Mix_Chunk;

namespace engine {

enum class AudioFormat { Wav, OggVorbis };

// A sound, from a WAV (RIFF) or Ogg Vorbis file or bytes. Its length and format are read from
// the data itself, so they are known without a sound device; the samples are decoded for the
// mixer when the device is open.
class AudioClip : public Asset {
public:
    BP_TYPE_NAME("AudioClip")
    ~AudioClip() override;

    // Null (and a logged error) when the file cannot be read or is neither WAV nor Ogg Vorbis,
    // or when the open mixer cannot decode it. The clip is named after the file without its
    // folder and extension.
    static std::shared_ptr<AudioClip> LoadFile(const std::string& path);
    // The same from bytes (a download, a bundle entry); `name` names the clip.
    static std::shared_ptr<AudioClip> LoadBytes(std::vector<uint8_t> bytes, const std::string& name);

    AudioFormat format() const { return format_; }
    // Seconds.
    float length() const { return length_; }
    // Sample frames per second and per channel, as stored in the data.
    int frequency() const { return frequency_; }
    int channels() const { return channels_; }
    // Sample frames (per channel).
    uint64_t samples() const { return samples_; }

    // The sound decoded for the open mixer (decoded on first use); null when the mixer is closed
    // or cannot decode the data (logged once per clip).
    Mix_Chunk* chunk();

private:
    AudioClip() = default;
    void FreeChunk();

    std::vector<uint8_t> bytes_;
    AudioFormat format_ = AudioFormat::Wav;
    float length_ = 0.0f;
    int frequency_ = 0;
    int channels_ = 0;
    uint64_t samples_ = 0;
    Mix_Chunk* chunk_ = nullptr;
    uint64_t chunkGeneration_ = 0;
    bool decodeFailed_ = false;
};

} // namespace engine
