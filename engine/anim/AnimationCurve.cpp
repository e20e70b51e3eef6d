/*
 * Stores keys by time and computes a float for a requested time. Keys enter through the
 * constructor or through Insert, and both turn away non-finite keys and a second key at the same
 * time, because Evaluate picks a segment by binary search and divides by its duration. After a
 * change to the list, the automatic tangents it affects are computed again, so Evaluate only reads
 * stored slopes. JSON input passes through the same constructor as keys built in code.
 */
#include "engine/anim/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/core/Json.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
// Tangents are not checked, since an infinite one is legal and marks a step.
bool Finite(const Keyframe& k) {
    return std::isfinite(k.time) && std::isfinite(k.value);
}

// Yields 0 instead of dividing when the keys do not advance in time.
float Slope(const Keyframe& a, const Keyframe& b) {
    float dt = b.time - a.time;
    return dt > 0.0f ? (b.value - a.value) / dt : 0.0f;
}
} // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) {
    // The sort is stable, so of keys sharing a time the one given first comes first and survives
    // the check below.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    for (const Keyframe& k : keys) {
        if (!Finite(k)) {
            Log::Error("AnimationCurve: a key with a non-finite time or value is dropped");
            continue;
        }
        if (!keys_.empty() && keys_.back().time == k.time) {
            Log::Error("AnimationCurve: a second key at time " + std::to_string(k.time) + " is dropped");
            continue;
        }
        keys_.push_back(k);
    }
    // Runs once all keys are stored, because a smooth tangent needs the following key as well as
    // the previous one.
    for (int i = 0; i < length(); ++i)
        if (keys_[i].autoTangent) SmoothTangents(i);
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    // Two keys at one time would collide in the constructor, which would keep v0; a single key
    // makes v1 the result.
    if (t0 == t1) return AnimationCurve({Keyframe{t0, v1}});
    return AnimationCurve({Keyframe{t0, v0, 0, 0}, Keyframe{t1, v1, 0, 0}});
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    if (t0 == t1) return AnimationCurve({Keyframe{t0, v1}});
    // With both tangents equal to the segment's slope the cubic becomes a straight line. Linear(0,
    // 1, 2, 5) gives m = (5 - 1) / 2 = 2, so the value at time 1 is 3.
    float m = (v1 - v0) / (t1 - t0);
    return AnimationCurve({Keyframe{t0, v0, m, m}, Keyframe{t1, v1, m, m}});
}

AnimationCurve AnimationCurve::Smooth(std::initializer_list<std::pair<float, float>> keys) {
    std::vector<Keyframe> out;
    for (auto& [t, v] : keys)
        out.push_back(Keyframe{t, v, 0, 0, true});
    return AnimationCurve(std::move(out));
}

int AnimationCurve::Insert(const Keyframe& key) {
    if (!Finite(key)) {
        Log::Error("AnimationCurve.AddKey: time and value must be finite");
        return -1;
    }
    // Finds the first key that is not earlier than the new one: either a key at the same time,
    // which is refused, or the place to insert before.
    auto it = std::lower_bound(keys_.begin(), keys_.end(), key.time,
                               [](const Keyframe& k, float t) { return k.time < t; });
    if (it != keys_.end() && it->time == key.time) return -1;
    auto index = it - keys_.begin(); // before the insert, which may move the storage
    keys_.insert(it, key);
    return static_cast<int>(index);
}

int AnimationCurve::AddKey(float time, float value) {
    int i = Insert(Keyframe{time, value, 0, 0, true});
    if (i >= 0) ResmoothAround(i);
    return i;
}

int AnimationCurve::AddKey(const Keyframe& key) {
    int i = Insert(key);
    if (i >= 0) ResmoothAround(i);
    return i;
}

void AnimationCurve::RemoveKey(int index) {
    if (index < 0 || index >= length()) {
        Log::Error("AnimationCurve.RemoveKey: no key " + std::to_string(index));
        return;
    }
    keys_.erase(keys_.begin() + index);
    // The keys that were its neighbours now face each other.
    for (int i : {index - 1, index})
        if (i >= 0 && i < length() && keys_[i].autoTangent) SmoothTangents(i);
}

// Covers the key itself as well as its neighbours, so a Keyframe added with autoTangent set has
// the tangents it carried replaced. Keys with manual tangents are left alone.
void AnimationCurve::ResmoothAround(int index) {
    for (int i = index - 1; i <= index + 1; ++i)
        if (i >= 0 && i < length() && keys_[i].autoTangent) SmoothTangents(i);
}

// Works on any valid key without looking at autoTangent, so calling it on a manual key overwrites
// its slopes. For keys (0, 0), (1, 2), (3, 2) the segments have slopes 2 and 0, and the middle key
// gets 1. A lone key gets 0.
void AnimationCurve::SmoothTangents(int index) {
    if (index < 0 || index >= length()) return;
    Keyframe& k = keys_[index];
    float m = 0.0f;
    if (length() >= 2) {
        if (index == 0)
            m = Slope(keys_[0], keys_[1]);
        else if (index == length() - 1)
            m = Slope(keys_[index - 1], k);
        else
            m = 0.5f * (Slope(keys_[index - 1], k) + Slope(k, keys_[index + 1]));
    }
    k.inTangent = k.outTangent = m;
}

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) return 0.0f;
    if (!(time > keys_.front().time)) return keys_.front().value; // NaN lands here too
    if (time >= keys_.back().time) return keys_.back().value;
    // The time lies strictly between the first and last key here, so a key exists on both sides of
    // it.
    auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                 [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& a = *(next - 1);
    const Keyframe& b = *next;
    // An infinite slope would turn the polynomial into infinity or NaN. An infinite in tangent on
    // the next key makes a step too.
    if (std::isinf(a.outTangent) || std::isinf(b.inTangent)) return a.value;
    float dt = b.time - a.time;
    float s = (time - a.time) / dt;
    float s2 = s * s, s3 = s2 * s;
    float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    // Tangents are per second while s runs from 0 to 1, hence the factor dt. At s = 0.5 the
    // weights are 0.5, 0.125, 0.5 and -0.125.
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

void to_json(nlohmann::json& j, const AnimationCurve& curve) {
    j = nlohmann::json::array();
    for (const Keyframe& k : curve.keys()) {
        // Computed slopes are not written; the two-number form makes from_json compute them again.
        if (k.autoTangent)
            j.push_back({k.time, k.value});
        else
            j.push_back({k.time, k.value, k.inTangent, k.outTangent});
    }
}

void from_json(const nlohmann::json& j, AnimationCurve& curve) {
    if (!j.is_array()) throw std::invalid_argument("a curve is an array of keys");
    std::vector<Keyframe> keys;
    for (const auto& k : j) {
        if (!k.is_array() || (k.size() != 2 && k.size() != 4))
            throw std::invalid_argument("a key is [time, value] or [time, value, in, out]");
        Keyframe key{Json::FloatOrThrow(k.at(0)), Json::FloatOrThrow(k.at(1))};
        if (k.size() == 4) {
            key.inTangent = Json::FloatOrThrow(k.at(2));
            key.outTangent = Json::FloatOrThrow(k.at(3));
        } else {
            key.autoTangent = true;
        }
        keys.push_back(key);
    }
    // Assigned only after every key has parsed, so an exception leaves the caller's curve as it
    // was.
    curve = AnimationCurve(std::move(keys));
}

} // namespace engine
