#pragma once
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace engine {

// One key of a curve: at `time` (seconds) the curve passes through `value`; the tangents are
// slopes in value units per second on either side of the key. An infinite out tangent holds the
// key's value until the next key (a step).
struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;
    // The tangents are computed from the neighbours and recomputed when keys are added.
    bool autoTangent = false;
};

// A float over time, cubic Hermite between keys and held at the first/last value outside them.
class AnimationCurve {
public:
    AnimationCurve() = default;
    // Keys with the tangents they carry, sorted by time; of keys sharing a time the first is kept
    // (the others are logged and dropped), as are keys with a non-finite time or value.
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // Flat tangents at both ends: starts and stops smoothly. t0 == t1 gives one key (t0, v1).
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
    // A straight line between the two keys. t0 == t1 gives one key (t0, v1).
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    // Keys (time, value) with smooth automatic tangents, e.g. Smooth({{0, 1}, {0.5f, 0.8f}, {1, 1}}).
    static AnimationCurve Smooth(std::initializer_list<std::pair<float, float>> keys);

    // Adds a key with smooth automatic tangents (its automatic neighbours are re-smoothed).
    // Returns its index, or -1 when a key already exists at that time or the input is not finite.
    int AddKey(float time, float value);
    // Adds the key with the tangents it carries; -1 as above.
    int AddKey(const Keyframe& key);
    // Removes the key at `index` (ignored and logged when out of range).
    void RemoveKey(int index);
    // Recomputes one key's tangents from its neighbours: the mean of the slopes of the two
    // segments beside it; an end key takes the slope of its one segment.
    void SmoothTangents(int index);

    // The value at `time` (seconds); 0 for a curve without keys.
    float Evaluate(float time) const;

    const std::vector<Keyframe>& keys() const { return keys_; }
    int length() const { return static_cast<int>(keys_.size()); }
    // Time of the first/last key; 0 without keys.
    float startTime() const { return keys_.empty() ? 0.0f : keys_.front().time; }
    float endTime() const { return keys_.empty() ? 0.0f : keys_.back().time; }

private:
    int Insert(const Keyframe& key);
    void ResmoothAround(int index);

    std::vector<Keyframe> keys_;
};

// JSON form: an array of keys, each [time, value] (automatic tangents) or
// [time, value, inTangent, outTangent].
void to_json(nlohmann::json& j, const AnimationCurve& curve);
// Throws std::exception (std::invalid_argument or nlohmann::json::exception) on malformed data;
// callers at the serialize edge catch it.
void from_json(const nlohmann::json& j, AnimationCurve& curve);

} // namespace engine
