/*
 * Plays one main clip plus overlapping one-shots, and tells from the time since each start whether
 * it is still running. Play and PlayOneShot store that start beside the voice, so the state
 * advances even when Audio::Start returns an empty voice. Enabled sources are listed in Live(),
 * which ReapAll walks to clear finished sounds. Disabling or destroying a source stops its sounds
 * before it leaves the list.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Clock.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {
namespace {
// Sources switched on, for the per-frame reaping. Every source leaves it in OnDisable (which the
// engine calls before destroying an enabled component) or, at the latest, when it is deleted.
std::vector<AudioSource*>& Live() {
    static std::vector<AudioSource*> live;
    return live;
}
} // namespace

AudioSource::~AudioSource() {
    Track(false);
}

// Repeated calls are harmless: a source is listed at most once, and removing an absent one does
// nothing. OnDisable, OnDestroy and the destructor may therefore all run for the same source.
void AudioSource::Track(bool on) {
    auto& live = Live();
    auto it = std::find(live.begin(), live.end(), this);
    if (on && it == live.end()) live.push_back(this);
    if (!on && it != live.end()) live.erase(it);
}

void AudioSource::ReapAll() {
    auto live = Live(); // a reap never enables or disables a source, but stay safe
    for (AudioSource* s : live)
        s->Reap();
}

void AudioSource::Reap() {
    const bool virtualClock = Clock::IsVirtual();
    if (playing_ && !isPlaying()) {
        // Virtual time can run ahead of the mixer, which may still be sounding when the clip's
        // time is up. On the real clock the last moments are left to play out.
        if (virtualClock) Audio::Halt(voice_);
        voice_ = {};
        playing_ = false;
    }
    double now = Now();
    shots_.erase(std::remove_if(shots_.begin(), shots_.end(),
                                [&](const Shot& s) {
                                    if (now - s.start < s.clip->length()) return false;
                                    if (virtualClock) Audio::Halt(s.voice);
                                    // On the real clock a voice the mixer still plays stays listed, so Stop
                                    // reaches it.
                                    return virtualClock || !Audio::IsPlaying(s.voice);
                                }),
                 shots_.end());
}

double AudioSource::Now() {
    return Time::realtimeSinceStartup();
}

float AudioSource::Effective(float scale) const {
    // Clamped after multiplying, so a scale above 1 can lift a quiet source: volume 0.25 with
    // scale 3 gives 0.75, while volume 0.5 with scale 3 stops at 1.
    return mute_ ? 0.0f : std::clamp(volume_ * scale, 0.0f, 1.0f);
}

void AudioSource::setClip(std::shared_ptr<AudioClip> clip) {
    // Setting the same clip again lets it play on. A different one stops the main sound, but not
    // the one-shots, which hold their own clips.
    if (clip == clip_) return;
    if (playing_) {
        Audio::Halt(voice_);
        playing_ = false;
    }
    clip_ = std::move(clip);
}

void AudioSource::setVolume(float volume) {
    // Checked separately because std::clamp would let NaN through.
    if (!std::isfinite(volume)) {
        Log::Error("AudioSource.volume: not a number; kept at " + std::to_string(volume_));
        return;
    }
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    ApplyVolume();
}

void AudioSource::setMute(bool mute) {
    mute_ = mute;
    ApplyVolume();
}

// Each shot keeps its own scale, so relative loudness survives a volume change. Voices that have
// lost their channel are ignored by Audio.
void AudioSource::ApplyVolume() {
    Audio::SetVolume(voice_, Effective(1.0f));
    for (const Shot& s : shots_)
        Audio::SetVolume(s.voice, Effective(s.scale));
}

// Restarts from the beginning if already playing. True means that a clip is set, not that a device
// is sounding.
bool AudioSource::Play() {
    if (!clip_) return false;
    Audio::Halt(voice_);
    playing_ = true;
    // isPlaying and time follow the mode this playback started with, even if loop_ differs later.
    playingLoop_ = loop_;
    start_ = Now();
    voice_ = Audio::Start(clip_->chunk(), loop_, Effective(1.0f));
    return true;
}

void AudioSource::Stop() {
    Audio::Halt(voice_);
    voice_ = {};
    playing_ = false;
    for (const Shot& s : shots_)
        Audio::Halt(s.voice);
    shots_.clear();
}

bool AudioSource::isPlaying() const {
    if (!playing_ || !clip_) return false;
    // A looping clip of length 0 counts as not playing, which also keeps a zero divisor out of the
    // fmod in time().
    return playingLoop_ ? clip_->length() > 0.0f : Now() - start_ < clip_->length();
}

float AudioSource::time() const {
    if (!isPlaying()) return 0.0f;
    double t = Now() - start_;
    // A 2-second loop started 5 seconds ago is at 1 second.
    return static_cast<float>(playingLoop_ ? std::fmod(t, static_cast<double>(clip_->length())) : t);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale) {
    if (!clip) {
        Log::Error("AudioSource.PlayOneShot on '" + (gameObject() ? gameObject()->name() : std::string("?")) +
                   "': the clip is null");
        return;
    }
    if (!std::isfinite(volumeScale)) {
        Log::Error("AudioSource.PlayOneShot: the volume scale is not a number; not played");
        return;
    }
    Reap();
    // A negative scale becomes 0: the shot is silent but still listed for its full length.
    float scale = std::max(volumeScale, 0.0f);
    shots_.push_back({Audio::Start(clip->chunk(), false, Effective(scale)), clip, Now(), scale});
}

int AudioSource::oneShotCount() const {
    double now = Now();
    // Goes by time alone, so a shot that Reap still lists because the mixer has not finished it is
    // not counted.
    return static_cast<int>(std::count_if(shots_.begin(), shots_.end(),
                                          [now](const Shot& s) { return now - s.start < s.clip->length(); }));
}

void AudioSource::OnEnable() {
    Track(true);
    // Happens on every enable, so switching a source off and on starts its clip again.
    if (playOnAwake_ && clip_) Play();
}

void AudioSource::OnDisable() {
    Stop();
    Track(false);
}

void AudioSource::OnDestroy() {
    Stop();
    Track(false);
}

void AudioSource::Reflect(FieldVisitor& v) {
    Component::Reflect(v);
    v("clip", clip_);
    v("volume", volume_);
    v("mute", mute_);
    v("loop", loop_);
    v("playOnAwake", playOnAwake_);
    // Reading writes the field directly and bypasses setVolume, so the 0–1 range is restored here.
    // A non-finite value becomes full volume.
    if (v.reading()) {
        if (!std::isfinite(volume_)) volume_ = 1.0f;
        volume_ = std::clamp(volume_, 0.0f, 1.0f);
    }
}

} // namespace engine
