#pragma once
#include <memory>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace engine {

// Plays clips on its object: one main clip (Play/Stop, optionally looping) and any number of
// overlapping one-shots. Whether something plays is kept on the engine clock
// (Time::realtimeSinceStartup, virtual in headless runs): a clip that does not loop stops
// playing `length` seconds after it started, with or without a sound device, so headless runs
// see the same states as a person would hear. On a virtual clock the mixer follows: sounds
// whose time is over are cut when the AudioSystem reaps them each frame (on the real clock they
// end by themselves).
//
// Template fields: "clip" (asset key), "volume", "mute", "loop", "playOnAwake".
class AudioSource : public Component {
public:
    BP_TYPE_NAME("AudioSource")

    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    // Another clip stops what plays now.
    void setClip(std::shared_ptr<AudioClip> clip);

    // 0–1; values outside are clamped, a non-finite value is logged and ignored.
    float volume() const { return volume_; }
    void setVolume(float volume);
    // Silences the source (one-shots included) without stopping it.
    bool mute() const { return mute_; }
    void setMute(bool mute);
    // Read by Play(): a change applies from the next Play.
    bool loop() const { return loop_; }
    void setLoop(bool loop) { loop_ = loop; }
    // Play the clip when the component is switched on.
    bool playOnAwake() const { return playOnAwake_; }
    void setPlayOnAwake(bool on) { playOnAwake_ = on; }

    // Plays the clip from its start (restarting it if it plays); false without a clip.
    bool Play();
    // Stops the clip and every one-shot of this source.
    void Stop();
    bool isPlaying() const;
    // Seconds into the clip playing (within the clip when looping); 0 when nothing plays.
    float time() const;

    // Plays `clip` once over whatever plays, at volume × volumeScale (scale ≥ 0; the product is
    // clamped to 0–1). It does not change clip() or isPlaying(). A null clip is logged and ignored.
    void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1.0f);
    // One-shots still sounding.
    int oneShotCount() const;

    // Ends what the clock says is over (see above). AudioSystem calls it every frame.
    void Reap();
    static void ReapAll();

    ~AudioSource() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Reflect(FieldVisitor& v) override;

private:
    struct Shot {
        Audio::Voice voice;
        std::shared_ptr<AudioClip> clip; // kept alive while it sounds
        double start;
        float scale;
    };
    static double Now();
    float Effective(float scale) const;
    void ApplyVolume();
    void Track(bool on);

    std::shared_ptr<AudioClip> clip_;
    float volume_ = 1.0f;
    bool mute_ = false;
    bool loop_ = false;
    bool playOnAwake_ = true;

    bool playing_ = false;
    bool playingLoop_ = false;
    double start_ = 0.0;
    Audio::Voice voice_;
    std::vector<Shot> shots_;
};

} // namespace engine
