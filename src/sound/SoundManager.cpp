/*
 * Plays one looping background track and one-shot effects through two separate audio sources. Init
 * has to run first: it fetches the key prefix, makes the sources and then applies the stored
 * volumes and mutes. Clips come from a map by name or else from the resource loader, whose
 * callback stores a clip before handing it on to be played. Volume changes are written to the
 * preferences at once, mute changes only when the caller asks for it.
 */
#include "src/sound/SoundManager.h"

#include "engine/core/GameObject.h"
#include "engine/prefs/Prefs.h"
#include "src/resmgr/ResManager.h"
#include "src/resmgr/UserCfgDataGetter.h"

namespace {
constexpr const char* kBGVolume = "BackSound_volmue";
constexpr const char* kSEVolume = "SESound_volmue";
constexpr const char* kBGMute = "BackSound_mute";
constexpr const char* kSEMute = "SESound_mute";
// A clip's own name is its file name without folders or extension ("bgm"), whatever key the
// loader gave it.
std::string ClipName(const engine::AudioClip& clip) {
    std::string n = clip.name();
    // Folders go first, so a dot in a folder name cannot cut the name short: "a.b/bgm.ogg" becomes
    // "bgm.ogg", then "bgm".
    if (size_t slash = n.find_last_of('/'); slash != std::string::npos) n = n.substr(slash + 1);
    // A dot in first place is part of the name, so ".bgm" stays whole instead of becoming empty.
    if (size_t dot = n.find_last_of('.'); dot != std::string::npos && dot > 0) n = n.substr(0, dot);
    return n;
}
} // namespace

void SoundManager::Init() {
    const UserCfgData* cfg = UserCfgDataGetter::GetCfgData();
    // Every preference key begins with this, so it must be set before LoadAudioCfg reads the first
    // one.
    _AppName = cfg ? cfg->szClientKey : "";
    if (!_bgAudio) {
        _bgAudio = gameObject()->AddComponent<engine::AudioSource>();
        _bgAudio->setPlayOnAwake(false);
        _bgAudio->setLoop(true);
    }
    if (!_SoundEffict) {
        auto goSE = engine::GameObject::Create("goSE", &gameObject()->transform());
        _SoundEffict = goSE->AddComponent<engine::AudioSource>();
        _SoundEffict->setPlayOnAwake(false);
    }
    LoadAudioCfg();
}

void SoundManager::LoadAudioCfg() {
    SetBGVolume(engine::Prefs::GetFloat(Key(kBGVolume), 0.5f));
    SetSEVolume(engine::Prefs::GetFloat(Key(kSEVolume), 0.5f));
    // Any stored value but 1 counts as not muted. The false skips writing back what was just read.
    SetBGMute(engine::Prefs::GetInt(Key(kBGMute), 0) == 1, false);
    SetSEMute(engine::Prefs::GetInt(Key(kSEMute), 0) == 1, false);
}

float SoundManager::fBGVolmue() const { return _bgAudio ? _bgAudio->volume() : 0.0f; }
float SoundManager::fSEVolmue() const { return _SoundEffict ? _SoundEffict->volume() : 0.0f; }
bool SoundManager::bgMute() const { return _bgAudio && _bgAudio->mute(); }
bool SoundManager::seMute() const { return _SoundEffict && _SoundEffict->mute(); }

void SoundManager::SetBGVolume(float value) {
    if (!_bgAudio) return;
    _bgAudio->setVolume(value);
    // Stores what the source reports after the change, not the argument, so the preference matches
    // the volume really in use.
    engine::Prefs::SetFloat(Key(kBGVolume), _bgAudio->volume());
}

void SoundManager::SetSEVolume(float value) {
    if (!_SoundEffict) return;
    _SoundEffict->setVolume(value);
    engine::Prefs::SetFloat(Key(kSEVolume), _SoundEffict->volume());
}

void SoundManager::SetBGMute(bool bIsMute, bool bIsSave) {
    // Saved before the source is tested, so the player's choice is kept even without a source.
    if (bIsSave) engine::Prefs::SetInt(Key(kBGMute), bIsMute ? 1 : 0);
    if (!_bgAudio) return;
    _bgAudio->setMute(bIsMute);
    // Muting stops the track instead of only silencing it, which is why unmuting has to call Play.
    if (bIsMute) _bgAudio->Stop();
    else _bgAudio->Play();
}

void SoundManager::SetSEMute(bool bIsMute, bool bIsSave) {
    if (bIsSave) engine::Prefs::SetInt(Key(kSEMute), bIsMute ? 1 : 0);
    if (!_SoundEffict) return;
    _SoundEffict->setMute(bIsMute);
    if (bIsMute) {
        _SoundEffict->Stop();
        _SoundEffict->setClip(nullptr);
    }
}

std::shared_ptr<engine::AudioClip> SoundManager::Get(const std::string& key) const {
    auto it = _Sounds.find(key);
    return it == _Sounds.end() ? nullptr : it->second;
}

void SoundManager::Add(const std::string& key, const std::shared_ptr<engine::AudioClip>& value) {
    _Sounds.emplace(key, value); // the clip that arrived first stays
}

void SoundManager::LoadAudioClip(const std::string& name,
                                 std::function<void(std::shared_ptr<engine::AudioClip>)> onFinish) {
    if (auto clip = Get(name)) {
        if (onFinish) onFinish(clip);
        return;
    }
    resmgr::ResManager* mgr = resmgr::ResManager::Instance();
    if (!mgr || !mgr->Loader) return;
    // The load may outlast this object, so the callback tests a reference instead of using this.
    engine::Ref<SoundManager> self = engine::RefTo(this);
    // A request made while the same name is loading starts a load of its own. Add then keeps the
    // clip that came first, while each callback gets the clip from its own load.
    mgr->Loader->LoadSound(name, [self, name, onFinish](std::shared_ptr<engine::AudioClip> clip) {
        if (!self || !clip) return;
        self->Add(name, clip);
        if (onFinish) onFinish(clip);
    });
}

void SoundManager::Play(const std::shared_ptr<engine::AudioClip>& clip) {
    if (!clip || !_SoundEffict || _SoundEffict->mute()) return;
    _SoundEffict->PlayOneShot(clip);
}

void SoundManager::PlaySE(const std::string& szName) {
    engine::Ref<SoundManager> self = engine::RefTo(this);
    LoadAudioClip(szName, [self](std::shared_ptr<engine::AudioClip> clip) {
        if (self) self->Play(clip);
    });
}

void SoundManager::PlayBG(const std::string& szName) {
    if (!_bgAudio) return;
    // The track already set is left alone when its bare name occurs in the request: with "bgm"
    // set, asking for "music/bgm" returns here and the music does not restart.
    if (auto current = _bgAudio->clip(); current && szName.find(ClipName(*current)) != std::string::npos) {
        if (_bgAudio->mute()) _bgAudio->Stop();
        return;
    }
    bool muted = _bgAudio->mute();
    engine::Ref<SoundManager> self = engine::RefTo(this);
    LoadAudioClip(szName, [self, muted](std::shared_ptr<engine::AudioClip> clip) {
        if (!self || !self->_bgAudio) return;
        self->_bgAudio->setClip(clip);
        // The clip is set even when muted, so that a later unmute, which calls Play, starts this
        // track.
        if (muted) return;
        self->_bgAudio->setLoop(true);
        self->_bgAudio->Play();
    });
}
