/*
 * Plays one named keyframe clip at a time on a Transform tree, and saves or loads the clip list.
 * Begin sets up a run and resolves the clip's paths into targets_ and eulerBase_, two lists whose
 * slots match targetPaths() one for one. Update then advances time_, Sample maps it into the
 * clip's length, and Write passes the targets to AnimationClip::Apply. The running clip is held in
 * current_, apart from states_, so no name lookup is needed per frame. On loading, the clips have
 * to be in place before the default can be found by name.
 */
#include "engine/anim/Animation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {
namespace {
// Frame times are sums of 1/60 s; a clip ends when it is this close to its length.
constexpr double kEndSlack = 1e-5;

std::string OwnerName(const Animation& a) {
    return a.gameObject() ? a.gameObject()->name() : std::string("?");
}
} // namespace

const Animation::State* Animation::Find(const std::string& name) const {
    for (const auto& s : states_)
        if (s.name == name) return &s;
    return nullptr;
}

void Animation::AddClip(std::shared_ptr<AnimationClip> clip, const std::string& name) {
    if (!clip || name.empty()) {
        Log::Error("Animation.AddClip on '" + OwnerName(*this) +
                   "': " + (clip ? "the name is empty" : "the clip is null"));
        return;
    }
    for (auto& s : states_)
        if (s.name == name) {
            s.clip = clip;
            if (playing_ && playingName_ == name) { // the clip changes under the running time
                current_ = clip;
                // The new clip may list other paths, and the old target slots would then put its
                // values on the wrong transforms.
                ResolveTargets();
            }
            return;
        }
    states_.push_back({name, std::move(clip)});
}

void Animation::RemoveClip(const std::string& name) {
    for (auto it = states_.begin(); it != states_.end(); ++it)
        if (it->name == name) {
            // Stop leaves playingName_ and current_ set; clearing playing_ is enough to keep
            // Update and Sample from writing.
            if (playingName_ == name) Stop();
            // Play() searches for the default among states_, so it must not outlive its entry
            // there.
            if (defaultClip_ == it->clip) defaultClip_.reset();
            states_.erase(it);
            return;
        }
}

std::shared_ptr<AnimationClip> Animation::GetClip(const std::string& name) const {
    const State* s = Find(name);
    return s ? s->clip : nullptr;
}

void Animation::setClip(std::shared_ptr<AnimationClip> clip) {
    defaultClip_ = std::move(clip);
    if (!defaultClip_) return;
    // Compared by pointer, so a clip already added under a different name is not added a second
    // time.
    for (const auto& s : states_)
        if (s.clip == defaultClip_) return;
    // AddClip refuses an empty name, hence the fallback. If another clip already uses the chosen
    // name, it is replaced.
    std::string name = defaultClip_->name().empty() ? std::string("default") : defaultClip_->name();
    AddClip(defaultClip_, name);
}

bool Animation::Play(const std::string& name) {
    const State* s = Find(name);
    if (!s) {
        Log::Error("Animation.Play: '" + OwnerName(*this) + "' has no clip named '" + name + "'");
        return false;
    }
    Begin(*s);
    return true;
}

bool Animation::Play() {
    if (!defaultClip_) {
        Log::Error("Animation.Play: '" + OwnerName(*this) + "' has no default clip");
        return false;
    }
    for (const auto& s : states_)
        if (s.clip == defaultClip_) {
            Begin(s);
            return true;
        }
    return false; // setClip keeps the default among the states
}

// Restarts from 0 even when the same clip is already playing. Recording the frame makes Update
// skip the rest of it, so the clock first moves in the next frame. On a disabled or inactive
// object only the state is set, and writing waits for a later Update.
void Animation::Begin(const State& state) {
    playing_ = true;
    playingName_ = state.name;
    current_ = state.clip;
    time_ = 0.0;
    playFrame_ = Time::frameCount();
    ResolveTargets();
    if (isActiveAndEnabled()) Write(0.0f);
}

// A path without a child is logged but still takes a slot, so index i keeps meaning
// targetPaths()[i]. The angles stored here serve as the base for rotation axes that have no curve,
// so those axes stay fixed for the run instead of being read back on each write.
void Animation::ResolveTargets() {
    targets_.clear();
    eulerBase_.clear();
    Transform* root = transform();
    if (!current_ || !root) return;
    for (const auto& path : current_->targetPaths()) {
        Transform* t = path.empty() ? root : root->Find(path);
        if (!t)
            Log::Error("Animation '" + playingName_ + "' on '" + OwnerName(*this) + "': no child '" + path +
                       "'");
        targets_.push_back(t ? RefTo(t) : Ref<Transform>());
        eulerBase_.push_back(t ? t->localEulerAngles() : Vec3(0, 0, 0));
    }
}

void Animation::Stop() {
    playing_ = false;
    time_ = 0.0;
}

void Animation::Stop(const std::string& name) {
    if (IsPlaying(name)) Stop();
}

void Animation::Write(float t) {
    if (!current_) return;
    // The counts differ when a curve with a new path was added to the clip after its targets were
    // resolved.
    if (targets_.size() != current_->targetPaths().size()) ResolveTargets();
    std::vector<Transform*> targets;
    targets.reserve(targets_.size());
    for (auto& r : targets_)
        targets.push_back(r.Get());
    current_->Apply(targets, t, &eulerBase_);
}

// A looping clip of 0.5 s at time 1.2 is written at fmod(1.2, 0.5) = 0.2; a clip that wraps once
// is held at its length. The len > 0 test keeps fmod from dividing by zero, and an empty loop is
// written at time 0.
void Animation::Sample() {
    if (!playing_ || !current_) return;
    double len = current_->length();
    double t =
        current_->wrapMode() == WrapMode::Loop && len > 0 ? std::fmod(time_, len) : std::min(time_, len);
    Write(static_cast<float>(t));
}

void Animation::OnEnable() {
    // The !playing_ test lets a clip interrupted by disabling go on from where it stood. One that
    // has finished starts again when the component is switched on.
    if (playAutomatically_ && defaultClip_ && !playing_) Play();
}

void Animation::Update() {
    if (!playing_ || !current_) return;
    if (playFrame_ == Time::frameCount()) return; // started this frame: time 0 is written already
    time_ += Time::deltaTime();
    double len = current_->length();
    // The slack absorbs rounding: a sum of 1/60 s steps may land just under the length and would
    // otherwise cost one more frame. The last write uses len itself, so the end values do not
    // depend on the summed time.
    if (current_->wrapMode() == WrapMode::Once && time_ + kEndSlack >= len) {
        Write(static_cast<float>(len));
        Stop();
        return;
    }
    Sample();
}

void Animation::Reflect(FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("playAutomatically", playAutomatically_);
    ReflectClips(v);
}

void Animation::ReflectClips(FieldVisitor& v) {
    SerializeContext& ctx = v.context();
    if (!v.reading()) {
        nlohmann::json clips = nlohmann::json::array();
        for (const auto& s : states_) {
            if (!s.clip->key().empty()) {
                // A loaded clip stays shared: copies name it by its key.
                ctx.AddAsset(s.clip->key(), s.clip);
                clips.push_back({{"name", s.name}, {"asset", s.clip->key()}});
            } else {
                nlohmann::json c = s.clip->ToJson();
                // Reading takes an inline clip's name from the clip itself, so the state's name is
                // stored over it: a clip named "fade" but added as "open" comes back as "open".
                c["name"] = s.name;
                clips.push_back(std::move(c));
            }
        }
        nlohmann::json def = nullptr;
        for (const auto& s : states_)
            if (defaultClip_ && s.clip == defaultClip_) {
                def = s.name;
                break;
            }
        v("clips", clips);
        v("clip", def);
        return;
    }

    nlohmann::json clips, def;
    v("clips", clips);
    v("clip", def);
    if (!clips.is_null()) {
        if (!clips.is_array()) {
            ctx.Fail("Animation.clips", "must be an array");
            return;
        }
        std::vector<State> states;
        for (const auto& entry : clips) {
            std::shared_ptr<AnimationClip> clip;
            std::string name;
            if (entry.is_string() || (entry.is_object() && entry.contains("asset"))) {
                const nlohmann::json& keyJson = entry.is_string() ? entry : entry["asset"];
                if (!keyJson.is_string()) {
                    ctx.Fail("Animation.clips", "an asset clip is named by a string key");
                    continue;
                }
                std::string key = keyJson.get<std::string>();
                clip = std::dynamic_pointer_cast<AnimationClip>(ctx.FindAsset(key, typeid(AnimationClip)));
                if (!clip) {
                    ctx.Fail("Animation.clips", "clip asset not found: " + key);
                    continue;
                }
                // An asset entry may carry its own name, since one shared clip can be listed under
                // different names; without it the clip's name is used.
                name = entry.is_object() && entry.contains("name") && entry["name"].is_string()
                           ? entry["name"].get<std::string>()
                           : clip->name();
            } else {
                std::string error;
                clip = AnimationClip::FromJson(entry, error);
                if (!clip) {
                    ctx.Fail("Animation.clips", error);
                    continue;
                }
                name = clip->name();
            }
            if (name.empty()) {
                ctx.Fail("Animation.clips", "a clip needs a name");
                continue;
            }
            states.push_back({name, clip});
        }
        states_ = std::move(states);
        // The old default may belong to the list just replaced, so it is dropped before the new
        // name is looked up.
        defaultClip_.reset();
    }
    // No name given: after a new clip list there is no default, otherwise the present one stays.
    if (def.is_null()) return;
    if (!def.is_string()) {
        ctx.Fail("Animation.clip", "the default clip is named by a string");
        return;
    }
    const State* s = Find(def.get<std::string>());
    if (!s) {
        ctx.Fail("Animation.clip", "no clip named '" + def.get<std::string>() + "'");
        return;
    }
    defaultClip_ = s->clip;
}

} // namespace engine
