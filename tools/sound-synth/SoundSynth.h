#pragma once
#include <string>
#include <vector>

// The game's sound effects, built from oscillators and a seeded noise source, so every run
// gives the same samples. Each sound is mono at kSampleRate, in [-1, 1], peaking at kPeak,
// and starts and ends at silence.
class SoundSynth {
public:
    static constexpr int kSampleRate = 44100;
    static constexpr float kPeak = 0.9f;

    struct Sound {
        std::string name; // file name without ".wav", the name the game plays it by
        std::vector<float> (*make)();
    };
    // explosion, fail, win, click.
    static const std::vector<Sound>& All();

    // A bomb: a noise burst that darkens as it dies away, over a low thump.
    static std::vector<float> Explosion();
    // A lost chapter: four falling "wah" notes of a muted brass tone, the last one wavering.
    static std::vector<float> Fail();
    // A ball home: a bright rising arpeggio of bell tones.
    static std::vector<float> Win();
    // A wood piece tapped: a short woody knock.
    static std::vector<float> Click();
};
