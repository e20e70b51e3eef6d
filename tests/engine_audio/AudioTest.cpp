/*
 * Drives the audio engine end to end with generated tones and reads the results back both from the
 * components and from SDL_mixer itself. Each test builds a Rig, which sets the sound driver,
 * switches the clock to virtual time, resets it and adds an AudioSystem to an application. Clips
 * come from SineWav and SineOgg, sources are played, and Frames moves time on by 1/60 s a frame,
 * so the end of a sound falls on an exact frame without waiting. Errors logged while the Rig lives
 * are collected in its log, which the tests search for expected messages or require to be empty.
 */
#include <SDL_mixer.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SoundFiles.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/RegisterAudioComponents.h"
#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/serialize/Instantiate.h"
#include "engine/serialize/Template.h"

using namespace engine;

namespace {
// Collects logged errors from before the application exists until after it is gone.
struct ErrorLog {
    ErrorLog() {
        // The sink holds a pointer to this object, so it must be replaced before the object goes
        // away; the destructor puts the earlier sink back.
        previous = Log::SetSink([this](LogLevel level, const std::string& msg) {
            if (level == LogLevel::Error) errors.push_back(msg);
        });
    }
    ~ErrorLog() { Log::SetSink(previous); }
    bool Logged(const std::string& part) const {
        for (auto& e : errors)
            if (e.find(part) != std::string::npos) return true;
        return false;
    }
    Log::Sink previous;
    std::vector<std::string> errors;
};

// A headless application with a sound device (SDL's dummy driver unless `driver` says otherwise).
struct Rig {
    explicit Rig(const char* driver = "dummy") {
        // The driver is chosen through the environment, so it has to be set before the AudioSystem
        // exists. The clock is reset as well, so that no test starts at the time where the one
        // before it ended.
        setenv("SDL_AUDIODRIVER", driver, 1);
        Clock::UseVirtual(true);
        Clock::Reset();
        audio = std::make_shared<AudioSystem>();
        app.AddSystem(audio);
    }
    // A test that asked for another driver must not pass it on to later code in the same process.
    ~Rig() { setenv("SDL_AUDIODRIVER", "dummy", 1); }
    // One frame is 1/60 s of virtual time: Frames(30) moves the clock by 0.5 s, however long the
    // calls really take.
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            app.Frame();
    }
    Ref<AudioSource> Source(const std::string& name = "speaker") {
        return GameObject::Create(name)->AddComponent<AudioSource>();
    }
    // Members are built in this order and destroyed in reverse. The log comes first so that it
    // catches errors from the start of the audio system and is still there while the application
    // shuts down.
    ErrorLog log;
    Application app;
    std::shared_ptr<AudioSystem> audio;
};

// Mono at 22050 Hz, so 0.5 s gives 11025 samples and the length comes out without a rounding
// error.
std::shared_ptr<AudioClip> Wav(double seconds, const std::string& name = "tone") {
    return AudioClip::LoadBytes(SineWav(22050, 1, seconds), name);
}
} // namespace

TEST(AudioClip, WavAndOggCarryTheirLengthAndDecode) {
    Rig r;
    ASSERT_TRUE(r.audio->available()) << "the dummy driver opens";

    auto wav = AudioClip::LoadBytes(SineWav(22050, 2, 0.5), "click");
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->format(), AudioFormat::Wav);
    EXPECT_EQ(wav->name(), "click");
    EXPECT_FLOAT_EQ(wav->length(), 0.5f);
    EXPECT_EQ(wav->frequency(), 22050);
    EXPECT_EQ(wav->channels(), 2);
    // Samples are counted per channel: 22050 Hz × 0.5 s = 11025, not doubled for stereo.
    EXPECT_EQ(wav->samples(), 11025u);
    EXPECT_NE(wav->chunk(), nullptr);

    auto oggBytes = SineOgg(44100, 1.25);
    // SineOgg returns an empty vector when the encoder cannot be set up; stopping here keeps that
    // apart from a fault in the decoder.
    ASSERT_GT(oggBytes.size(), 100u);
    auto ogg = AudioClip::LoadBytes(oggBytes, "bgm");
    ASSERT_TRUE(ogg);
    EXPECT_EQ(ogg->format(), AudioFormat::OggVorbis);
    EXPECT_EQ(ogg->channels(), 1);
    EXPECT_EQ(ogg->frequency(), 44100);
    // 44100 × 1.25 = 55125 exactly. Vorbis works in blocks, so the count is right only if the
    // padding after the last real sample is cut off.
    EXPECT_EQ(ogg->samples(), 55125u);
    EXPECT_FLOAT_EQ(ogg->length(), 1.25f);
    ASSERT_NE(ogg->chunk(), nullptr);
    // Decoded to the device's 44.1 kHz, 16-bit stereo: 4 bytes a frame.
    EXPECT_EQ(ogg->chunk()->alen, 55125u * 4);

    // The process id keeps test processes that run at the same time out of each other's folder.
    auto dir = std::filesystem::temp_directory_path() / ("aia-audio-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before LoadFile opens it.
    std::ofstream(dir / "win.ogg", std::ios::binary)
        .write(reinterpret_cast<const char*>(oggBytes.data()), oggBytes.size());
    auto fromFile = AudioClip::LoadFile((dir / "win.ogg").string());
    // Removed before the check below, so a failed load leaves no folder behind.
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(fromFile->name(), "win");
    EXPECT_FLOAT_EQ(fromFile->length(), 1.25f);
    EXPECT_TRUE(r.log.errors.empty());
}

TEST(AudioClip, BadDataIsRefused) {
    Rig r;
    auto wav = SineWav(8000, 1, 0.1);
    // SineWav's header has its format chunk in bytes 12 to 35 and the data tag at 36, so 36 bytes
    // end exactly where the data chunk would begin.
    std::vector<uint8_t> noData(wav.begin(), wav.begin() + 36);
    std::vector<uint8_t> dataFirst = wav;
    // Renames the "fmt " tag at offset 12; the first chunk a reader meets is then a data chunk.
    std::memcpy(dataFirst.data() + 12, "data", 4);
    std::vector<uint8_t> zeroRate = wav;
    // Bytes 24 to 31 hold the sample rate and the byte rate.
    std::memset(zeroRate.data() + 24, 0, 8);
    auto ogg = SineOgg(22050, 0.2);
    // An Ogg page header has 27 fixed bytes, so 20 bytes end inside the first one.
    std::vector<uint8_t> oggCut(ogg.begin(), ogg.begin() + 20);
    std::vector<uint8_t> opus = ogg;
    // The first page header takes 28 bytes, 27 fixed and one segment length, so the identification
    // packet starts at 28. The six bytes replace its type byte and the first five letters of
    // "vorbis".
    std::memcpy(opus.data() + 28, "xxxxxx", 6);
    const std::string text = "not a sound";
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    const Case cases[] = {
        {"empty", {}, "neither WAV nor Ogg Vorbis"},
        {"text", {text.begin(), text.end()}, "neither WAV nor Ogg Vorbis"},
        {"WAV without data", noData, "no data chunk"},
        {"WAV data before format", dataFirst, "before its format"},
        {"WAV without rate", zeroRate, "no channels, rate"},
        {"MP3 inside WAV: the mixer cannot decode it", SineWav(8000, 1, 0.1, 440, 0x55), "cannot decode"},
        {"Ogg cut short", oggCut, "cut off"},
        {"Ogg that is not Vorbis", opus, "not Vorbis"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that a message from an earlier case cannot satisfy this one.
        r.log.errors.clear();
        EXPECT_FALSE(AudioClip::LoadBytes(c.bytes, "bad")) << c.what;
        EXPECT_TRUE(r.log.Logged(c.error)) << c.what << ": " << (r.log.errors.empty() ? "" : r.log.errors[0]);
    }
    EXPECT_FALSE(AudioClip::LoadFile("/nonexistent/boom.ogg"));
    EXPECT_TRUE(r.log.Logged("cannot read '/nonexistent/boom.ogg'"));
}

TEST(AudioSource, PlayStopAndEndOnTheClock) {
    Rig r;
    auto src = r.Source();
    EXPECT_FALSE(src->Play()) << "nothing to play yet";
    src->setClip(Wav(0.5));
    ASSERT_TRUE(src->Play());
    EXPECT_TRUE(src->isPlaying());
    EXPECT_EQ(Audio::PlayingChannels(), 1);
    r.Frames(29); // 0.483 s
    EXPECT_TRUE(src->isPlaying());
    // The position follows the virtual clock: 29 frames / 60 = 0.4833 s. One more frame reaches
    // 0.5 s, which already counts as the end and sets the position back to 0.
    EXPECT_NEAR(src->time(), 29 / 60.0, 1e-4);
    r.Frames(1); // 0.5 s: over
    EXPECT_FALSE(src->isPlaying());
    EXPECT_EQ(Audio::PlayingChannels(), 0);
    EXPECT_EQ(src->time(), 0.0f);

    src->Play();
    r.Frames(10);
    // Without the restart the clip would end after 10 + 20 = 30 frames; that it still plays below
    // shows that the position went back.
    src->Play(); // a restart begins again at 0
    r.Frames(20);
    EXPECT_TRUE(src->isPlaying());
    src->Stop();
    EXPECT_FALSE(src->isPlaying());
    EXPECT_EQ(Audio::PlayingChannels(), 0);

    src->Play();
    src->setClip(Wav(0.5, "other"));
    EXPECT_FALSE(src->isPlaying()) << "a new clip stops the old one";
    src->Play();
    src->gameObject()->SetActive(false);
    EXPECT_FALSE(src->isPlaying()) << "switched off";
    EXPECT_EQ(Audio::PlayingChannels(), 0);
    EXPECT_TRUE(r.log.errors.empty());
}

TEST(AudioSource, LoopingMusicKeepsPlaying) {
    Rig r;
    auto music = r.Source("bg");
    music->setClip(Wav(1.0, "bgm"));
    music->setLoop(true);
    music->Play();
    r.Frames(150); // 2.5 s
    EXPECT_TRUE(music->isPlaying());
    // 150 frames are 2.5 s, two full rounds of the 1 s clip and half of a third. The source still
    // holds a single mixer channel.
    EXPECT_NEAR(music->time(), 0.5f, 1e-3f);
    EXPECT_EQ(Audio::PlayingChannels(), 1);
    music->setLoop(false); // applies from the next Play
    r.Frames(60);
    EXPECT_TRUE(music->isPlaying());
    music->Play();
    // Played without the loop this time, 61 frames (1.017 s) run past the end of the 1 s clip.
    r.Frames(61);
    EXPECT_FALSE(music->isPlaying());
}

TEST(AudioSource, OneShotsOverlapWithoutTouchingTheClip) {
    Rig r;
    auto se = r.Source("goSE");
    auto music = Wav(2.0, "bgm");
    auto boom = Wav(0.5, "explosion");
    auto win = Wav(1.0, "win");
    se->setClip(music);
    se->setLoop(true);
    se->Play();
    // Each call takes a channel of its own, even for the same clip. The two 0.5 s sounds end at
    // frame 30 and the 1 s sound at frame 60, so the channel count goes from 4 to 2 to 1, where
    // the looping clip remains.
    se->PlayOneShot(boom);
    se->PlayOneShot(boom, 0.5f);
    se->PlayOneShot(win);
    EXPECT_EQ(se->oneShotCount(), 3);
    EXPECT_EQ(Audio::PlayingChannels(), 4) << "the clip and three effects at once";
    EXPECT_EQ(se->clip(), music);
    EXPECT_TRUE(se->isPlaying());
    r.Frames(30);
    EXPECT_EQ(se->oneShotCount(), 1) << "the two short ones are over";
    EXPECT_EQ(Audio::PlayingChannels(), 2) << "and the mixer follows the virtual clock";
    r.Frames(30);
    EXPECT_EQ(se->oneShotCount(), 0);
    EXPECT_EQ(Audio::PlayingChannels(), 1);
    EXPECT_TRUE(se->isPlaying());

    se->PlayOneShot(win);
    se->PlayOneShot(nullptr);
    EXPECT_TRUE(r.log.Logged("PlayOneShot on 'goSE': the clip is null"));
    // Stop ends the clip and the running one-shots together.
    se->Stop();
    EXPECT_EQ(se->oneShotCount(), 0);
    EXPECT_FALSE(se->isPlaying());
    EXPECT_EQ(Audio::PlayingChannels(), 0);

    // A one-shot alone does not make the source "playing".
    se->PlayOneShot(boom);
    EXPECT_FALSE(se->isPlaying());
    EXPECT_EQ(se->oneShotCount(), 1);
}

TEST(AudioSource, VolumeAndMuteClampAndReachTheMixer) {
    Rig r;
    auto src = r.Source();
    // The last pair leaves the volume at 0.5, which the refused NAN below must not change.
    const std::pair<float, float> volumes[] = {
        {0.35f, 0.35f}, {1.5f, 1.0f}, {-0.2f, 0.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}};
    for (auto [in, out] : volumes) {
        src->setVolume(in);
        EXPECT_FLOAT_EQ(src->volume(), out) << in;
    }
    src->setVolume(NAN);
    EXPECT_FLOAT_EQ(src->volume(), 0.5f);
    EXPECT_TRUE(r.log.Logged("volume: not a number"));

    // Channel 0 is the first free one: the clip's.
    src->setClip(Wav(1.0));
    src->Play();
    // Mix_Volume with -1 reads a channel's volume without changing it. The mixer's scale ends at
    // 128, so 0.5 gives 64 and 0.25 gives 32.
    EXPECT_EQ(Mix_Volume(0, -1), 64);
    src->setVolume(0.25f);
    EXPECT_EQ(Mix_Volume(0, -1), 32);
    src->PlayOneShot(Wav(1.0), 8.0f); // 0.25 × 8 = 2, clamped
    EXPECT_EQ(Mix_Volume(1, -1), MIX_MAX_VOLUME);
    src->setMute(true);
    EXPECT_EQ(Mix_Volume(0, -1), 0);
    EXPECT_EQ(Mix_Volume(1, -1), 0);
    EXPECT_TRUE(src->isPlaying()) << "muted, not stopped";
    EXPECT_FLOAT_EQ(src->volume(), 0.25f);
    src->setMute(false);
    EXPECT_EQ(Mix_Volume(0, -1), 32);
    src->PlayOneShot(Wav(1.0), -3.0f);
    EXPECT_EQ(Mix_Volume(2, -1), 0) << "a negative scale is silence";
    src->PlayOneShot(Wav(1.0), NAN);
    // No time has passed, so the one-shots scaled by 8 and by -3 are both still counted, the
    // second though it is silent. The NAN one was not started.
    EXPECT_EQ(src->oneShotCount(), 2);
}

TEST(AudioSource, WithoutADeviceEveryCallKeepsItsState) {
    Rig r("no-such-driver");
    EXPECT_FALSE(r.audio->available());
    ASSERT_EQ(r.log.errors.size(), 1u) << "one message for the missing device";
    EXPECT_TRUE(r.log.Logged("audio: no sound device"));

    auto clip = AudioClip::LoadBytes(SineOgg(22050, 0.5), "fail");
    ASSERT_TRUE(clip) << "clips load without a device";
    // The clip still knows its length, which is what ends the playback below after 30 frames, but
    // it has no decoded samples for a mixer.
    EXPECT_EQ(clip->chunk(), nullptr);
    auto src = r.Source();
    src->setClip(clip);
    src->setVolume(2.0f);
    src->setMute(true);
    EXPECT_TRUE(src->Play());
    src->PlayOneShot(clip, 0.5f);
    EXPECT_TRUE(src->isPlaying());
    EXPECT_EQ(src->oneShotCount(), 1);
    // PlayingChannels counts mixer channels and there are none, while the source itself reports
    // that it plays.
    EXPECT_EQ(Audio::PlayingChannels(), 0);
    r.Frames(30);
    EXPECT_FALSE(src->isPlaying());
    EXPECT_EQ(src->oneShotCount(), 0);
    EXPECT_FLOAT_EQ(src->volume(), 1.0f);
    EXPECT_TRUE(src->mute());
    EXPECT_EQ(r.log.errors.size(), 1u) << "no message per call";
}

TEST(AudioSource, TemplateFieldsAndPlayOnAwake) {
    Rig r;
    RegisterAudioComponents();
    auto tpl = Template::Parse(R"({"name": "jingle", "components": [
        {"type": "AudioSource", "clip": "sound/win", "volume": 3, "loop": true, "mute": false}]})",
                               "jingle.prefab");
    ASSERT_TRUE(tpl);
    // The asset is handed over under the same path that the "clip" field names, before Instantiate
    // resolves it.
    tpl->AddAsset("sound/win", Wav(1.0, "win"));
    auto go = Instantiate(*tpl);
    ASSERT_TRUE(go);
    auto src = go->GetComponent<AudioSource>();
    ASSERT_TRUE(src && src->clip());
    EXPECT_EQ(src->clip()->name(), "win");
    // The 3 in the template is clamped just as setVolume clamps it.
    EXPECT_FLOAT_EQ(src->volume(), 1.0f);
    EXPECT_TRUE(src->loop());
    // The template does not mention playOnAwake, so this is the default.
    EXPECT_TRUE(src->playOnAwake());
    EXPECT_TRUE(src->isPlaying()) << "played when it came alive";
    // Two seconds of a 1 s clip: still playing means that "loop" was set before the source started
    // itself.
    r.Frames(120);
    EXPECT_TRUE(src->isPlaying());

    auto quiet = Template::Parse(
        R"({"name": "q", "components": [{"type": "AudioSource", "clip": "sound/win", "playOnAwake": false}]})",
        "q.prefab");
    quiet->AddAsset("sound/win", Wav(1.0, "win"));
    auto q = Instantiate(*quiet);
    ASSERT_TRUE(q);
    EXPECT_FALSE(q->GetComponent<AudioSource>()->isPlaying());
}
