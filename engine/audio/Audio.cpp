/*
 * Opens SDL_mixer and hands out voices, each a channel number paired with a ticket. Start records
 * the ticket as the channel's owner, and Halt, SetVolume and IsPlaying act only while that record
 * still matches, so an outdated voice has no effect. The state is shared by all callers through
 * M(), and no sound starts before Open has succeeded.
 */
#include "engine/audio/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace engine {
namespace {
constexpr int kInitialChannels = 32;
constexpr int kMaxChannels = 256;

struct MixerState {
    bool open = false;
    uint64_t generation = 0;
    // Starts at 1 because 0 in owners means that no voice holds the channel.
    uint64_t nextTicket = 1;
    std::vector<uint64_t> owners; // ticket of the voice last started on each channel
};
MixerState& M() {
    static MixerState state;
    return state;
}

// Maps 0–1 to the mixer's integer scale, whose maximum is 128: 0.5 becomes 64, and 1.7 is clamped
// to 128.
int MixVolume(float volume) {
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

// The range check must precede the lookup: an empty voice has channel -1.
bool Owns(const Audio::Voice& v) {
    return M().open && v.channel >= 0 && v.channel < static_cast<int>(M().owners.size()) &&
           M().owners[v.channel] == v.ticket;
}
} // namespace

bool Audio::Open() {
    MixerState& m = M();
    if (m.open) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Error(std::string("audio: no sound device (") + SDL_GetError() + "); sound stays off");
        return false;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        Log::Error(std::string("audio: the mixer cannot open (") + Mix_GetError() + "); sound stays off");
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    int channels = Mix_AllocateChannels(kInitialChannels);
    // Sized by what the mixer really allocated, which may differ from the request.
    m.owners.assign(static_cast<size_t>(channels), 0);
    m.open = true;
    ++m.generation;
    return true;
}

void Audio::Close() {
    MixerState& m = M();
    if (!m.open) return;
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m.open = false;
    // nextTicket is not reset, so voices from before the close cannot match a channel after the
    // next Open.
    m.owners.clear();
}

bool Audio::IsOpen() {
    return M().open;
}
uint64_t Audio::generation() {
    return M().generation;
}
int Audio::PlayingChannels() {
    return M().open ? Mix_Playing(-1) : 0;
}

Audio::Voice Audio::Start(Mix_Chunk* chunk, bool loop, float volume) {
    MixerState& m = M();
    if (!m.open || !chunk) return {};
    int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    // All channels are busy: double them (32, 64, 128, 256) and try once more. owners must grow
    // along with them, since it is indexed by channel.
    if (channel < 0 && static_cast<int>(m.owners.size()) < kMaxChannels) {
        int more = Mix_AllocateChannels(std::min(kMaxChannels, static_cast<int>(m.owners.size()) * 2));
        m.owners.resize(static_cast<size_t>(more), 0);
        channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    }
    if (channel < 0 || channel >= static_cast<int>(m.owners.size())) {
        Log::Warning(std::string("audio: a sound was dropped (") + Mix_GetError() + ")");
        return {};
    }
    // Set on every start, because a channel keeps the volume of the sound it played before.
    Mix_Volume(channel, MixVolume(volume));
    Voice v{channel, m.nextTicket++};
    m.owners[channel] = v.ticket;
    return v;
}

void Audio::Halt(const Voice& v) {
    if (!Owns(v)) return;
    Mix_HaltChannel(v.channel);
    M().owners[v.channel] = 0;
}

void Audio::SetVolume(const Voice& v, float volume) {
    if (Owns(v)) Mix_Volume(v.channel, MixVolume(volume));
}

bool Audio::IsPlaying(const Voice& v) {
    return Owns(v) && Mix_Playing(v.channel) != 0;
}

} // namespace engine
