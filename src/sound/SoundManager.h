#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "src/libCommon/MySingleinst.h"

// Background music and sound effects, with the player's volumes and mutes kept in the
// preferences under keys prefixed by the build's client key.
class SoundManager : public libCommon::MySingleinst<SoundManager> {
public:
    BP_TYPE_NAME("SoundManager")

    void Init();
    void PlaySE(const std::string& szName);
    void PlayBG(const std::string& szName);
    // From the map, or loaded as a sound resource; nothing is called back when it cannot be loaded.
    void LoadAudioClip(const std::string& name, std::function<void(std::shared_ptr<engine::AudioClip>)> onFinish);
    void Play(const std::shared_ptr<engine::AudioClip>& clip);

    float fBGVolmue() const;
    void fBGVolmue(float value) { SetBGVolume(value); }
    float fSEVolmue() const;
    void fSEVolmue(float value) { SetSEVolume(value); }
    bool bgMute() const;
    void bgMute(bool value) { SetBGMute(value, true); }
    bool seMute() const;
    void seMute(bool value) { SetSEMute(value, true); }

    engine::AudioSource* backgroundSource() const { return _bgAudio.Get(); }
    engine::AudioSource* effectsSource() const { return _SoundEffict.Get(); }

private:
    void LoadAudioCfg();
    void SetBGVolume(float value);
    void SetSEVolume(float value);
    void SetBGMute(bool bIsMute, bool bIsSave);
    void SetSEMute(bool bIsMute, bool bIsSave);
    std::shared_ptr<engine::AudioClip> Get(const std::string& key) const;
    void Add(const std::string& key, const std::shared_ptr<engine::AudioClip>& value);
    std::string Key(const char* name) const { return _AppName + name; }

    engine::Ref<engine::AudioSource> _bgAudio;
    engine::Ref<engine::AudioSource> _SoundEffict;
    std::map<std::string, std::shared_ptr<engine::AudioClip>> _Sounds;
    std::string _AppName;
};
