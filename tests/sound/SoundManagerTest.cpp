/*
 * Plays generated WAV files through SoundManager in an engine::Runtime whose frames the tests
 * advance by hand, and checks default volumes, stored mutes, effects and looping music. SoundWorld
 * builds the folders, points the engine and the resource manager at them, waits for the resource
 * manager and then initialises the sound. Those settings are process-wide, so only one world may
 * exist at a time, and loads finish only while Frames runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "engine/audio/Audio.h"
#include "engine/io/Paths.h"
#include "engine/prefs/Prefs.h"
#include "engine/runtime/Runtime.h"
#include "src/resmgr/ResConfig.h"
#include "src/resmgr/ResManager.h"
#include "src/resmgr/UserCfgDataGetter.h"
#include "src/sound/SoundManager.h"

namespace fs = std::filesystem;

namespace {
// Writes a mono 16-bit PCM WAV whose sizes follow from n: 0.2 seconds give 4410 samples, 8820 data
// bytes and a RIFF size of 36 + 8820 = 8856. Numbers go out in host byte order, which must be
// little-endian for RIFF.
void WriteSine(const fs::path& path, float seconds) {
    const int rate = 22050;
    const int n = static_cast<int>(rate * seconds);
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out << "RIFF";
    u32(36 + n * 2);
    out << "WAVEfmt ";
    u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
    out << "data";
    u32(n * 2);
    // The cast through int16_t keeps the bit pattern of negative samples; the amplitude of 8000
    // stays well inside the 16-bit range.
    for (int i = 0; i < n; ++i) u16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.05))));
}

// A local-mode resource folder with two sounds, a data folder for preferences and a build
// configuration with its client key.
struct SoundWorld {
    // The process id in the folder name keeps parallel test processes apart, while worlds in one
    // process share the folder. That is how freshData = false finds the earlier world's
    // preferences; sounds and client key are rewritten either way.
    explicit SoundWorld(const std::string& clientKey = "bp", bool freshData = true) {
        root = fs::temp_directory_path() / ("bp_sound_" + std::to_string(::getpid()));
        if (freshData) fs::remove_all(root);
        fs::create_directories(root / "resfile/sound");
        fs::create_directories(root / "data");
        fs::create_directories(root / "res");
        WriteSine(root / "resfile/sound/click.wav", 0.2f);
        WriteSine(root / "resfile/sound/bgm.wav", 2.0f);
        std::ofstream(root / "res/GameCfgData.asset")
            << R"({"$type":"UserCfgDataGetter","data":{"szClientKey":")" << clientKey << R"("}})";
        engine::Paths::SetDataFolder((root / "data").string());
        engine::Paths::SetResourcesFolder((root / "res").string());
        engine::Prefs::SetFolder((root / "data").string());
        if (freshData) engine::Prefs::DeleteAll(); // the preferences kept in memory, too
        resmgr::ResConfig::SetDataPath(root.string());
        // Drops the configuration held from an earlier world, so that the client key just written
        // can be read.
        UserCfgDataGetter::Getter.reset();
        runtime = std::make_unique<engine::Runtime>(engine::RuntimeOptions{});
        // The callback captures this local by reference, so it has to run within the three frames
        // below, before the constructor returns.
        bool ready = false;
        resmgr::ResManager::Instance()->Create([&](resmgr::ResLoader*) { ready = true; }, "");
        Frames(3);
        EXPECT_TRUE(ready);
        sound = engine::RefTo(SoundManager::Instance());
        sound->Init();
    }
    // The runtime ends while the paths still point at this world. The folder stays on disk for a
    // later world with freshData = false.
    ~SoundWorld() {
        runtime.reset();
        resmgr::ResConfig::SetDataPath("");
        engine::Paths::Reset();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime->app().Frame();
    }
    fs::path root;
    std::unique_ptr<engine::Runtime> runtime;
    engine::Ref<SoundManager> sound;
};
} // namespace

TEST(SoundManager, FirstStartHasDefaultsAndMutesAreStoredPerClientKey) {
    {
        SoundWorld w("bp");
        EXPECT_FLOAT_EQ(w.sound->fBGVolmue(), 0.5f);
        EXPECT_FLOAT_EQ(w.sound->fSEVolmue(), 0.5f);
        EXPECT_FALSE(w.sound->bgMute());
        EXPECT_FALSE(w.sound->seMute());
        w.sound->bgMute(true);
        // The preference name is the client key followed by a fixed part, here bp +
        // BackSound_mute.
        EXPECT_EQ(engine::Prefs::GetInt("bpBackSound_mute"), 1);
        w.sound->fSEVolmue(0.8f);
        EXPECT_FLOAT_EQ(engine::Prefs::GetFloat("bpSESound_volmue"), 0.8f);
        engine::Prefs::Save();
    }
    {
        SoundWorld again("bp", false);
        EXPECT_TRUE(again.sound->bgMute()) << "settings come back from the preferences";
        EXPECT_FLOAT_EQ(again.sound->fSEVolmue(), 0.8f);
    }
    SoundWorld other("other", false);
    EXPECT_FALSE(other.sound->bgMute()) << "another build's client key starts from the defaults";
}

TEST(SoundManager, EffectsPlayOnceLoadedAndNotWhenMuted) {
    SoundWorld w;
    w.sound->PlaySE("click");
    w.sound->PlaySE("click"); // both ask before the first load is back
    w.Frames(5);
    EXPECT_EQ(w.sound->effectsSource()->oneShotCount(), 2);

    w.sound->seMute(true);
    EXPECT_EQ(engine::Prefs::GetInt("bpSESound_mute"), 1);
    w.sound->PlaySE("click");
    w.Frames(2);
    // Zero means that the muted click did not play and that the two earlier ones no longer count.
    EXPECT_EQ(w.sound->effectsSource()->oneShotCount(), 0);
    w.sound->seMute(false);
    w.sound->PlaySE("click");
    w.Frames(2);
    // One, not two: the click asked for while muted was dropped, not kept for later.
    EXPECT_EQ(w.sound->effectsSource()->oneShotCount(), 1);

    w.sound->PlaySE("no-such-sound");
    w.Frames(3); // nothing called back, nothing breaks
}

TEST(SoundManager, MusicLoopsIsNotRestartedAndFollowsItsMute) {
    SoundWorld w;
    w.sound->PlayBG("bgm");
    w.Frames(5);
    auto* bg = w.sound->backgroundSource();
    ASSERT_TRUE(bg->clip());
    EXPECT_TRUE(bg->isPlaying());
    EXPECT_TRUE(bg->loop());
    // Moves the track on far enough that a restart would show as a time below t. The frames in
    // total must stay shorter than the 2-second clip, because a loop back to its start would lower
    // the time as well.
    w.Frames(30);
    float t = bg->time();
    w.sound->PlayBG("bgm");
    w.Frames(1);
    EXPECT_GT(bg->time(), t) << "the running track is not restarted";

    w.sound->bgMute(true);
    EXPECT_FALSE(bg->isPlaying());
    w.sound->bgMute(false);
    EXPECT_TRUE(bg->isPlaying());
    // No frame runs between unmuting and this check, so a restarted clip is still near zero, while
    // a resumed one would stand beyond t.
    EXPECT_LT(bg->time(), 0.1f) << "unmuting starts the clip again";
}
