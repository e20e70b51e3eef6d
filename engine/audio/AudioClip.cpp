/*
 * Measures encoded sound without needing a device, and decodes it for the mixer on demand.
 * LoadFile passes its bytes to LoadBytes, which tries ParseWav, then ParseOgg, and copies the
 * resulting Info into a new clip. The clip keeps the encoded bytes so that chunk() can decode them
 * later, and again once the device has been reopened.
 */
#include "engine/audio/AudioClip.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
// WAV and Ogg store numbers with the low byte first. Building them from single bytes works for any
// host byte order and alignment.
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint64_t U64(const uint8_t* p) {
    return static_cast<uint64_t>(U32(p)) | static_cast<uint64_t>(U32(p + 4)) << 32;
}

struct Info {
    AudioFormat format;
    int frequency = 0, channels = 0;
    uint64_t samples = 0;
    double seconds = 0;
};

// RIFF/WAVE: the "fmt " chunk gives the layout, the "data" chunk the sound.
bool ParseWav(const std::vector<uint8_t>& d, Info& out, std::string& error) {
    // False means that this is another format, so LoadBytes tries the next parser. A recognised
    // but broken file returns true with error set.
    if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) != 0 || std::memcmp(d.data() + 8, "WAVE", 4) != 0)
        return false;
    out.format = AudioFormat::Wav;
    bool haveFmt = false;
    uint32_t byteRate = 0, blockAlign = 0;
    for (uint64_t pos = 12; pos + 8 <= d.size();) {
        const uint8_t* c = d.data() + pos;
        // Held in 64 bits so that advancing pos by a size near 4 GiB cannot wrap around.
        uint64_t size = U32(c + 4);
        uint64_t avail = d.size() - pos - 8;
        if (std::memcmp(c, "fmt ", 4) == 0) {
            if (size < 16 || avail < 16) {
                error = "WAV format chunk is too short";
                return true;
            }
            // Offsets count from the chunk's 8-byte header, so the channel count at byte 2 of the
            // body is at c + 10.
            out.channels = U16(c + 10);
            out.frequency = static_cast<int>(U32(c + 12));
            byteRate = U32(c + 16);
            blockAlign = U16(c + 20);
            haveFmt = true;
        } else if (std::memcmp(c, "data", 4) == 0) {
            if (!haveFmt) {
                error = "WAV data comes before its format";
                return true;
            }
            if (out.channels <= 0 || out.frequency <= 0 || byteRate == 0 || blockAlign == 0) {
                error = "WAV format has no channels, rate or frame size";
                return true;
            }
            uint64_t bytes = std::min(size, avail); // a cut-off file plays what it has
            // Example: 16-bit stereo at 44100 Hz has blockAlign 4 and byteRate 176400, so 352800
            // bytes are 88200 frames and 2 seconds.
            out.samples = bytes / blockAlign;
            out.seconds = static_cast<double>(bytes) / byteRate;
            return true;
        }
        // Chunks are padded to an even length: one of size 5 takes 8 + 5 + 1 = 14 bytes.
        pos += 8 + size + (size & 1);
    }
    error = haveFmt ? "WAV has no data chunk" : "WAV has no format chunk";
    return true;
}

// Ogg Vorbis: the first packet (identification header) gives channels and rate; the granule
// position of the last page is the number of sample frames.
bool ParseOgg(const std::vector<uint8_t>& d, Info& out, std::string& error) {
    if (d.size() < 4 || std::memcmp(d.data(), "OggS", 4) != 0) return false;
    out.format = AudioFormat::OggVorbis;
    if (d.size() < 27) {
        error = "Ogg page is cut off";
        return true;
    }
    // The fixed page header is 27 bytes long and its last byte counts the entries of the segment
    // table. The first packet starts after that table.
    size_t segments = d[26];
    size_t packet = 27 + segments;
    // The 16 bytes reach to the end of the sample rate, which is read below at packet + 12.
    if (d.size() < packet + 16 || d[packet] != 1 || std::memcmp(d.data() + packet + 1, "vorbis", 6) != 0) {
        error = "Ogg stream is not Vorbis";
        return true;
    }
    out.channels = d[packet + 11];
    out.frequency = static_cast<int>(U32(d.data() + packet + 12));
    if (out.channels <= 0 || out.frequency <= 0) {
        error = "Vorbis header has no channels or rate";
        return true;
    }
    // Searches backwards, so the first match with a usable granule is the last such page. Position
    // 0, the header page, is left out.
    for (size_t at = d.size() - 4; at > 0; --at) {
        // The granule takes bytes 6 to 13 of the page, so 14 bytes must remain.
        if (std::memcmp(d.data() + at, "OggS", 4) != 0 || at + 14 > d.size()) continue;
        uint64_t granule = U64(d.data() + at + 6);
        if (granule == ~uint64_t(0)) continue; // a page on which no packet ends
        out.samples = granule;
        // A granule of 96000 at 48000 Hz gives 2 seconds.
        out.seconds = static_cast<double>(granule) / out.frequency;
        return true;
    }
    out.samples = 0; // only the first page: no sound
    return true;
}
} // namespace

AudioClip::~AudioClip() {
    FreeChunk();
}

void AudioClip::FreeChunk() {
    if (chunk_) Mix_FreeChunk(chunk_);
    chunk_ = nullptr;
}

std::shared_ptr<AudioClip> AudioClip::LoadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        Log::Error("AudioClip: cannot read '" + path + "'");
        return nullptr;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return LoadBytes(std::move(bytes), std::filesystem::path(path).stem().string());
}

std::shared_ptr<AudioClip> AudioClip::LoadBytes(std::vector<uint8_t> bytes, const std::string& name) {
    // The limit also keeps the size within int, to which chunk() casts it.
    if (bytes.size() > (1u << 30)) {
        Log::Error("AudioClip '" + name + "': larger than 1 GiB");
        return nullptr;
    }
    Info info{};
    std::string error;
    bool known = ParseWav(bytes, info, error) || ParseOgg(bytes, info, error);
    if (!known) error = "neither WAV nor Ogg Vorbis";
    if (!error.empty()) {
        Log::Error("AudioClip '" + name + "': " + error);
        return nullptr;
    }
    // The constructor is private, which rules out std::make_shared.
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->setName(name);
    clip->bytes_ = std::move(bytes);
    clip->format_ = info.format;
    clip->frequency_ = info.frequency;
    clip->channels_ = info.channels;
    clip->samples_ = info.samples;
    clip->length_ = static_cast<float>(info.seconds);
    // With the device closed this test is skipped, and undecodable data shows up only at a later
    // chunk() call.
    if (Audio::IsOpen() && !clip->chunk()) return nullptr; // the mixer says it is broken
    return clip;
}

Mix_Chunk* AudioClip::chunk() {
    if (!Audio::IsOpen()) return nullptr;
    if (chunk_ && chunkGeneration_ == Audio::generation()) return chunk_;
    FreeChunk(); // made for an earlier device, whose format may differ
    // A failure is remembered for the life of the clip, even across a reopened device, so the data
    // is neither decoded nor logged again.
    if (decodeFailed_) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes_.data(), static_cast<int>(bytes_.size()));
    // The 1 makes the mixer free rw, also when decoding fails.
    chunk_ = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!chunk_) {
        decodeFailed_ = true;
        Log::Error("AudioClip '" + name() + "': the mixer cannot decode it (" + Mix_GetError() + ")");
        return nullptr;
    }
    chunkGeneration_ = Audio::generation();
    return chunk_;
}

} // namespace engine
