#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class Transform;

// Plays keyframe clips on its object: clips are added under names, one plays at a time.
//
// Timing: Play() writes the clip's values at time 0 at once; from the next frame on, each Update
// advances the clip by Time::deltaTime() and writes its values, so N frames after the frame of
// Play the clip stands at N / 60 s on the virtual clock. A clip that wraps once writes its last
// values and stops when its time reaches its length; a looping clip starts over.
// While the component is disabled or its object inactive nothing is written and the time stands
// still; it goes on from there when switched back on.
//
// Template fields: "clips" (array of inline clips, see AnimationClip::ToJson, or asset keys),
// "clip" (name of the default clip among them), "playAutomatically" (bool).
class Animation : public Behaviour {
public:
    BP_TYPE_NAME("Animation")

    // Adds (or replaces) the clip under `name`. A null clip or an empty name is logged and ignored.
    void AddClip(std::shared_ptr<AnimationClip> clip, const std::string& name);
    // Removes the clip of that name; stops it first if it is playing.
    void RemoveClip(const std::string& name);
    // The clip added under `name`, or null.
    std::shared_ptr<AnimationClip> GetClip(const std::string& name) const;
    int GetClipCount() const { return static_cast<int>(states_.size()); }

    // The default clip, played by Play() and, with playAutomatically, when the component is
    // switched on. Setting it also adds it under its own name when no such clip exists.
    const std::shared_ptr<AnimationClip>& clip() const { return defaultClip_; }
    void setClip(std::shared_ptr<AnimationClip> clip);

    bool playAutomatically() const { return playAutomatically_; }
    void setPlayAutomatically(bool on) { playAutomatically_ = on; }

    // Plays the clip of that name from its start, stopping whatever played before. An unknown
    // name is logged and changes nothing; returns false then.
    bool Play(const std::string& name);
    // Plays the default clip; false (logged) without one.
    bool Play();
    // Stops playing; the animated properties keep their present values.
    void Stop();
    // Stops only if the clip of that name is the one playing.
    void Stop(const std::string& name);

    bool isPlaying() const { return playing_; }
    bool IsPlaying(const std::string& name) const { return playing_ && playingName_ == name; }
    // Name of the clip playing (or last played); empty before any Play.
    const std::string& playingName() const { return playingName_; }
    // Seconds into the clip playing, before wrapping; 0 when none plays.
    float time() const { return playing_ ? static_cast<float>(time_) : 0.0f; }

    // Writes the values of the playing clip at its present time again.
    void Sample();

    void OnEnable() override;
    void Update() override;
    void Reflect(FieldVisitor& v) override;

private:
    struct State {
        std::string name;
        std::shared_ptr<AnimationClip> clip;
    };
    const State* Find(const std::string& name) const;
    void Begin(const State& state);
    void ResolveTargets();
    void Write(float t);
    void ReflectClips(FieldVisitor& v);

    std::vector<State> states_;
    std::shared_ptr<AnimationClip> defaultClip_;
    bool playAutomatically_ = true;

    bool playing_ = false;
    std::string playingName_;
    std::shared_ptr<AnimationClip> current_;
    double time_ = 0.0; // double: 48 frames of 1/60 s must reach 0.8 s exactly
    int64_t playFrame_ = -1;
    std::vector<Ref<Transform>> targets_;
    std::vector<Vec3> eulerBase_;
};

} // namespace engine
