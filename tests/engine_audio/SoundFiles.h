#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Sound data made by the tests themselves: a sine tone as 16-bit PCM WAV, or encoded to Ogg
// Vorbis with libvorbisenc (installed with SDL_mixer's development package).
std::vector<uint8_t> SineWav(int rate, int channels, double seconds, double hz = 440.0,
                             uint16_t formatCode = 1);
std::vector<uint8_t> SineOgg(int rate, double seconds, double hz = 440.0);
