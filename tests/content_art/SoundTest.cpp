// The game's sound effects: valid 16-bit mono 44.1 kHz WAV files, audible and clean, each shaped
// like what it names, and exactly what tools/sound-synth writes today.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/content_art/ArtFiles.h"
#include "tests/content_art/Signal.h"
#include "tests/content_art/Spawn.h"
#include "tests/content_art/WavData.h"

namespace fs = std::filesystem;

namespace {

const char* const kSounds[] = {"explosion", "fail", "win", "click"};

WavData Load(const std::string& name) {
    WavData wav;
    std::string error;
    EXPECT_TRUE(WavData::Read((ArtFiles::SoundDir() / (name + ".wav")).string(), wav, error))
        << name << ": " << error;
    return wav;
}

std::vector<uint8_t> Bytes(const fs::path& path) {
    std::string text = ArtFiles::ReadText(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

} // namespace

TEST(SoundTest, EachSoundHasTheStatedFormat) {
    for (const char* name : kSounds) {
        SCOPED_TRACE(name);
        WavData wav = Load(name);
        EXPECT_EQ(wav.formatTag, 1); // PCM
        EXPECT_EQ(wav.channels, 1);
        EXPECT_EQ(wav.sampleRate, 44100u);
        EXPECT_EQ(wav.bitsPerSample, 16);
        EXPECT_EQ(wav.blockAlign, 2);
        EXPECT_EQ(wav.byteRate, 88200u);
        EXPECT_EQ(wav.dataBytes, wav.samples.size() * 2);
        EXPECT_EQ(wav.riffSize + 8, fs::file_size(ArtFiles::SoundDir() / (std::string(name) + ".wav")));
        EXPECT_LT(wav.Seconds(), 1.5);
        EXPECT_GT(wav.Seconds(), 0.03);
    }
}

TEST(SoundTest, EachSoundIsAudibleAndStartsAndEndsInSilence) {
    for (const char* name : kSounds) {
        SCOPED_TRACE(name);
        WavData wav = Load(name);
        std::vector<double> s = wav.Normalised();
        ASSERT_FALSE(s.empty());
        Signal sig(s, wav.sampleRate);
        const double len = wav.Seconds();
        // Loud, but not clipped: the synth scales every sound to 0.9 of full scale.
        EXPECT_NEAR(sig.Peak(0, len), 0.9, 0.01);
        EXPECT_GT(sig.Rms(0, len), 0.05);
        // No click at either end.
        EXPECT_LT(std::fabs(s.front()), 0.01);
        EXPECT_LT(std::fabs(s.back()), 0.01);
        double mean = 0;
        for (double v : s)
            mean += v;
        EXPECT_LT(std::fabs(mean / s.size()), 0.02);
    }
}

TEST(SoundTest, ExplosionIsANoiseBurstOverALowThumpThatDiesAway) {
    WavData wav = Load("explosion");
    std::vector<double> s = wav.Normalised();
    Signal sig(s, wav.sampleRate);
    EXPECT_GT(wav.Seconds(), 0.8);
    EXPECT_GT(sig.Rms(0, 0.25), 6 * sig.Rms(wav.Seconds() - 0.25, wav.Seconds()));
    EXPECT_LT(sig.Peak(0, 0.05), 1.0);
    EXPECT_GT(sig.Peak(0, 0.05), 0.5); // it hits at once
    // Broadband at the start (a pure thump would be far below 0.1)...
    EXPECT_GT(sig.Brightness(0, 0.04), 0.1);
    // ...with much of its weight in the lowest notes.
    EXPECT_GT(sig.LowShare(0, 0.3, 150), 0.25);
    // And it darkens as it dies: the tail is duller than the burst.
    EXPECT_LT(sig.Brightness(0.8, 1.2), 0.5 * sig.Brightness(0, 0.04));
}

TEST(SoundTest, FailIsFourFallingWahs) {
    WavData wav = Load("fail");
    std::vector<double> s = wav.Normalised();
    Signal sig(s, wav.sampleRate);
    std::vector<double> onsets = sig.Onsets(0.15);
    ASSERT_EQ(onsets.size(), 4u);
    double previous = 1e9;
    std::vector<double> pitches;
    for (double at : onsets) {
        double hz = sig.DominantHz(at + 0.06, at + 0.2, 80, 1000);
        EXPECT_LT(hz, previous) << "note at " << at << " s";
        previous = hz;
        pitches.push_back(hz);
        // The "wah": the tone is muted at the ends of each note and opens up in its middle.
        double dullest = 1e9, brightest = 0;
        for (double t = at; t < at + 0.26; t += 0.02) {
            if (sig.Rms(t, t + 0.02) < 0.1 * sig.Peak(at, at + 0.26)) continue; // the gap between notes
            dullest = std::min(dullest, sig.Brightness(t, t + 0.02));
            brightest = std::max(brightest, sig.Brightness(t, t + 0.02));
        }
        EXPECT_GT(brightest, 1.3 * dullest) << "note at " << at << " s";
    }
    EXPECT_NEAR(pitches.front(), 294, 15);
    EXPECT_LT(pitches.back(), 0.9 * pitches.front());
}

TEST(SoundTest, WinRisesThroughABrightArpeggio) {
    WavData wav = Load("win");
    std::vector<double> s = wav.Normalised();
    Signal sig(s, wav.sampleRate);
    // Each note rises above the one before it, starting from C5 and ending over an octave up.
    std::vector<double> onsets = sig.Onsets(0.15);
    ASSERT_GE(onsets.size(), 1u);
    double previous = 0, first = 0;
    for (int k = 0; k < 5; ++k) {
        const double at = onsets.front() + 0.085 * k;
        const double hz = sig.DominantHz(at + 0.005, at + 0.075, 200, 3000);
        if (k == 0) first = hz;
        EXPECT_GT(hz, 1.1 * previous) << "note " << k;
        previous = hz;
    }
    EXPECT_NEAR(first, 523, 10);
    EXPECT_GT(previous, 2.2 * first);
    EXPECT_NEAR(sig.DominantHz(0.6, 0.9, 200, 3000), previous, 0.02 * previous); // the top note rings on
    EXPECT_GT(wav.Seconds(), 0.6);
}

TEST(SoundTest, ClickIsAShortWoodyKnock) {
    WavData wav = Load("click");
    std::vector<double> s = wav.Normalised();
    Signal sig(s, wav.sampleRate);
    EXPECT_LT(wav.Seconds(), 0.15);
    EXPECT_GT(sig.EnergyBefore(0.04), 0.95);
    EXPECT_GT(sig.Peak(0, 0.005), 0.8 * sig.Peak(0, wav.Seconds()));
    // Neither a dull thud nor a hiss: a knock in the middle of the range.
    const double b = sig.Brightness(0, 0.03);
    EXPECT_GT(b, 0.15);
    EXPECT_LT(b, 0.9);
}

TEST(SoundTest, TheSynthWritesTheCommittedFilesAgain) {
    fs::path a = ArtFiles::TempDir("synth_a"), b = ArtFiles::TempDir("synth_b");
    std::string err;
    ASSERT_EQ(Spawn::Run({BP_SOUND_SYNTH, "--out", a.string()}, &err), 0) << err;
    ASSERT_EQ(Spawn::Run({BP_SOUND_SYNTH, "--out=" + b.string()}, &err), 0) << err;
    for (const char* name : kSounds) {
        SCOPED_TRACE(name);
        const std::string file = std::string(name) + ".wav";
        std::vector<uint8_t> made = Bytes(a / file);
        EXPECT_EQ(made, Bytes(b / file)) << "two runs differ";
        WavData fresh, committed;
        std::string error;
        ASSERT_TRUE(WavData::Parse(made, fresh, error)) << error;
        committed = Load(name);
        // The same header, and the same samples but for a last-bit rounding of another maths
        // library: a changed sound shows here until it is regenerated and committed.
        const std::vector<uint8_t> kept = Bytes(ArtFiles::SoundDir() / file);
        ASSERT_GE(kept.size(), 44u);
        ASSERT_EQ(std::vector<uint8_t>(made.begin(), made.begin() + 44),
                  std::vector<uint8_t>(kept.begin(), kept.begin() + 44));
        ASSERT_EQ(fresh.samples.size(), committed.samples.size());
        int worst = 0;
        for (size_t i = 0; i < fresh.samples.size(); ++i)
            worst = std::max(worst, std::abs(fresh.samples[i] - committed.samples[i]));
        EXPECT_LE(worst, 2) << "content/resfile/sound is stale: run sound-synth --out content/resfile/sound";
    }
    fs::remove_all(a);
    fs::remove_all(b);
}

TEST(SoundTest, TheSynthRefusesBadUseWithAMessage) {
    fs::path dir = ArtFiles::TempDir("synth_bad");
    fs::path blocker = dir / "file";
    { std::ofstream(blocker) << "x"; }
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{}, 2, "--out DIR is required"},
        {{"--loud"}, 2, "unknown option --loud"},
        {{"--out", (blocker / "sub").string()}, 1, "cannot create folder"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {BP_SOUND_SYNTH};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string err;
        EXPECT_EQ(Spawn::Run(argv, &err), c.status) << c.message;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    EXPECT_EQ(Spawn::Run({BP_SOUND_SYNTH, "--help"}), 0);
    fs::remove_all(dir);
}

TEST(WavDataTest, RefusesFilesThatAreNotWholeWavs) {
    std::vector<uint8_t> good = Bytes(ArtFiles::SoundDir() / "click.wav");
    ASSERT_GT(good.size(), 100u);
    WavData wav;
    std::string error;
    ASSERT_TRUE(WavData::Parse(good, wav, error)) << error;

    std::vector<uint8_t> wrongMagic = good;
    wrongMagic[0] = 'X';
    std::vector<uint8_t> cut(good.begin(), good.begin() + good.size() / 2); // data runs past the end
    std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 12);
    std::vector<uint8_t> noData(good.begin(), good.begin() + 36);
    for (const auto* bytes : {&wrongMagic, &cut, &headerOnly, &noData}) {
        EXPECT_FALSE(WavData::Parse(*bytes, wav, error));
        EXPECT_FALSE(error.empty());
    }
}
