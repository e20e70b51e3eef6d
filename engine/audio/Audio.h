#pragma once
#include <cstdint>

struct Mix_Chunk;

namespace engine {

// The sound device, through SDL_mixer: 44.1 kHz, stereo, 16-bit. Headless runs use SDL's dummy
// driver (SDL_AUDIODRIVER=dummy), which mixes in real time without a sound card. When the
// device cannot be opened, Open() logs that once and every sound call elsewhere goes on as a
// no-op: sources still keep their playing state on the engine clock.
//
// Main thread only. Usually opened and closed by an AudioSystem.
class Audio {
public:
    // True when the device is open (at once if it already was); false, logged, when it cannot be.
    static bool Open();
    static void Close();
    static bool IsOpen();
    // Counts opens, so decoded sound made for an earlier device is not played on a later one.
    static uint64_t generation();
    // Mixer channels sounding right now; 0 when closed.
    static int PlayingChannels();

    // One sound started on a mixer channel. The ticket tells it apart from later sounds that
    // reuse the channel, so stopping or changing an old voice never touches a new one.
    struct Voice {
        int channel = -1;
        uint64_t ticket = 0;
        explicit operator bool() const { return channel >= 0; }
    };
    // Starts `chunk` on a free channel (more channels are made when all are busy, up to 256).
    // An empty Voice when closed or no channel is free.
    static Voice Start(Mix_Chunk* chunk, bool loop, float volume);
    static void Halt(const Voice& voice);
    // volume 0–1.
    static void SetVolume(const Voice& voice, float volume);
    // The mixer still plays this voice.
    static bool IsPlaying(const Voice& voice);
};

} // namespace engine
