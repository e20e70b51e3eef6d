/*
 * Holds a clip's curves, each bound to a relative path and one animated property, and writes their
 * values at a given time to a set of transforms. SetCurve keeps paths_ as the list of distinct
 * paths in order of first use, and callers of Apply must pass their targets in that same order.
 * Apply gathers the curves of one target before writing, so position, scale and rotation are each
 * set at most once per call. FromJson builds a clip through SetCurve and reports bad input by an
 * error text and a null result.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <exception>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace engine {
namespace {
struct PropertyName {
    const char* name;
    AnimProperty property;
};
// The property names accepted by SetCurve and in clip JSON; the spelling is matched exactly, so
// renaming one breaks saved clips.
constexpr PropertyName kProperties[] = {
    {"localPosition.x", AnimProperty::LocalPositionX}, {"localPosition.y", AnimProperty::LocalPositionY},
    {"localPosition.z", AnimProperty::LocalPositionZ}, {"localScale.x", AnimProperty::LocalScaleX},
    {"localScale.y", AnimProperty::LocalScaleY},       {"localScale.z", AnimProperty::LocalScaleZ},
    {"localEulerAngles.x", AnimProperty::LocalEulerX}, {"localEulerAngles.y", AnimProperty::LocalEulerY},
    {"localEulerAngles.z", AnimProperty::LocalEulerZ},
};

enum class Group { Position, Scale, Euler };
Group GroupOf(AnimProperty p) {
    switch (p) {
    case AnimProperty::LocalPositionX:
    case AnimProperty::LocalPositionY:
    case AnimProperty::LocalPositionZ:
        return Group::Position;
    case AnimProperty::LocalScaleX:
    case AnimProperty::LocalScaleY:
    case AnimProperty::LocalScaleZ:
        return Group::Scale;
    // Anything not listed above counts as rotation, so a new kind of property needs its own cases
    // here.
    default:
        return Group::Euler;
    }
}
// Relies on the enum listing each group as x, y, z with the first value a multiple of 3: value 4
// gives 4 % 3 = 1, the y axis.
int AxisOf(AnimProperty p) {
    return static_cast<int>(p) % 3;
}
} // namespace

AnimationClip::AnimationClip(std::string name) {
    setName(std::move(name));
}

bool AnimationClip::ParseProperty(const std::string& name, AnimProperty& out) {
    for (const auto& p : kProperties)
        if (name == p.name) {
            out = p.property;
            return true;
        }
    return false;
}

bool AnimationClip::SetCurve(const std::string& relativePath, const std::string& property,
                             AnimationCurve curve) {
    AnimProperty p;
    if (!ParseProperty(property, p)) {
        Log::Error("AnimationClip '" + name() + "': cannot animate property '" + property + "'");
        return false;
    }
    // A path and property pair has at most one curve; setting it again replaces the curve and
    // leaves the order of bindings and paths alone.
    for (auto& b : bindings_)
        if (b.path == relativePath && b.property == p) {
            b.curve = std::move(curve);
            return true;
        }
    if (std::find(paths_.begin(), paths_.end(), relativePath) == paths_.end()) paths_.push_back(relativePath);
    bindings_.push_back({relativePath, property, p, std::move(curve)});
    return true;
}

// The clip lasts as long as its longest curve: curves ending at 0.3 and 0.5 give 0.5. Without
// curves it is 0.
float AnimationClip::length() const {
    float len = 0.0f;
    for (const auto& b : bindings_)
        len = std::max(len, b.curve.endTime());
    return len;
}

int AnimationClip::TargetIndex(const Binding& b) const {
    return static_cast<int>(std::find(paths_.begin(), paths_.end(), b.path) - paths_.begin());
}

// Null targets are skipped, as are paths beyond the end of targets. Each vector starts from the
// transform's present value and only the animated axes are overwritten, so a curve on
// localPosition.x leaves y and z as they are. Groups without a curve are not written at all.
void AnimationClip::Apply(const std::vector<Transform*>& targets, float time,
                          const std::vector<Vec3>* eulerBase) const {
    for (size_t t = 0; t < paths_.size() && t < targets.size(); ++t) {
        Transform* tr = targets[t];
        if (!tr) continue;
        Vec3 pos = tr->localPosition(), scale = tr->localScale(), euler{0, 0, 0};
        bool anyPos = false, anyScale = false, anyEuler = false;
        for (const auto& b : bindings_) {
            if (b.path != paths_[t]) continue;
            float v = b.curve.Evaluate(time);
            switch (GroupOf(b.property)) {
            case Group::Position:
                pos[AxisOf(b.property)] = v;
                anyPos = true;
                break;
            case Group::Scale:
                scale[AxisOf(b.property)] = v;
                anyScale = true;
                break;
            case Group::Euler:
                // The base is loaded for the first rotation curve only; loading it again would
                // wipe the axes already set. With a base of (10, 20, 0) and a single z curve at
                // 90, the result is (10, 20, 90).
                if (!anyEuler)
                    euler = eulerBase && t < eulerBase->size() ? (*eulerBase)[t] : tr->localEulerAngles();
                euler[AxisOf(b.property)] = v;
                anyEuler = true;
                break;
            }
        }
        if (anyPos) tr->setLocalPosition(pos);
        if (anyScale) tr->setLocalScale(scale);
        if (anyEuler) tr->setLocalEulerAngles(euler);
    }
}

// Looks up the children on each call and passes no base angles, so rotation axes without a curve
// take the transform's present angles. A child that is not found is skipped without a log entry.
void AnimationClip::SampleAnimation(Transform& root, float time) const {
    std::vector<Transform*> targets;
    for (const auto& p : paths_)
        targets.push_back(p.empty() ? &root : root.Find(p));
    Apply(targets, time);
}

nlohmann::json AnimationClip::ToJson() const {
    nlohmann::json curves = nlohmann::json::array();
    for (const auto& b : bindings_)
        curves.push_back({{"path", b.path}, {"property", b.propertyName}, {"keys", b.curve}});
    return {
        {"name", name()}, {"wrapMode", wrapMode_ == WrapMode::Loop ? "loop" : "once"}, {"curves", curves}};
}

// On failure returns null with the reason in error, which is left untouched on success. A missing
// name, wrapMode, curves or path has a default, the empty path meaning the root itself; property
// and keys are required.
std::shared_ptr<AnimationClip> AnimationClip::FromJson(const nlohmann::json& j, std::string& error) {
    if (!j.is_object()) {
        error = "a clip is a JSON object";
        return nullptr;
    }
    try {
        auto clip = std::make_shared<AnimationClip>(j.value("name", std::string()));
        std::string wrap = j.value("wrapMode", std::string("once"));
        if (wrap == "loop")
            clip->setWrapMode(WrapMode::Loop);
        else if (wrap != "once") {
            error = "clip '" + clip->name() + "': wrapMode is \"once\" or \"loop\", not \"" + wrap + "\"";
            return nullptr;
        }
        const auto curves = j.value("curves", nlohmann::json::array());
        if (!curves.is_array()) {
            error = "clip '" + clip->name() + "': curves must be an array";
            return nullptr;
        }
        for (const auto& c : curves) {
            std::string property = c.at("property").get<std::string>();
            AnimProperty p;
            // Checked before SetCurve, which would only log the problem and return false, so that
            // the caller gets the reason and no half-built clip.
            if (!ParseProperty(property, p)) {
                error = "clip '" + clip->name() + "': cannot animate property '" + property + "'";
                return nullptr;
            }
            clip->SetCurve(c.value("path", std::string()), property, c.at("keys").get<AnimationCurve>());
        }
        return clip;
    } catch (const std::exception& e) {
        error = std::string("malformed clip: ") + e.what();
        return nullptr;
    }
}

} // namespace engine
