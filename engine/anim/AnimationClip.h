#pragma once
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/anim/AnimationCurve.h"
#include "engine/core/Asset.h"
#include "engine/core/Math.h"

namespace engine {

class Transform;

// What a clip does when its time passes its length.
enum class WrapMode {
    Once, // stops on its last values
    Loop, // starts over
};

// The transform properties a curve can drive, one float each.
enum class AnimProperty {
    LocalPositionX,
    LocalPositionY,
    LocalPositionZ,
    LocalScaleX,
    LocalScaleY,
    LocalScaleZ,
    LocalEulerX,
    LocalEulerY,
    LocalEulerZ, // degrees
};

// A set of curves, each bound to one property of the animated object or of a descendant, built
// in code or read from JSON. Its length is the time of the last key of any curve (seconds).
class AnimationClip : public Asset {
public:
    BP_TYPE_NAME("AnimationClip")

    struct Binding {
        std::string path; // "" = the animated object itself, else a descendant "a/b"
        std::string propertyName;
        AnimProperty property;
        AnimationCurve curve;
    };

    explicit AnimationClip(std::string name = "");

    // Binds `curve` to the property named "localPosition.x|y|z", "localScale.x|y|z" or
    // "localEulerAngles.x|y|z". Setting a bound property again replaces its curve. An unknown
    // property is logged and ignored (returns false).
    bool SetCurve(const std::string& relativePath, const std::string& property, AnimationCurve curve);
    bool SetCurve(const std::string& property, AnimationCurve curve) {
        return SetCurve("", property, std::move(curve));
    }
    void ClearCurves() { bindings_.clear(); }
    const std::vector<Binding>& bindings() const { return bindings_; }

    WrapMode wrapMode() const { return wrapMode_; }
    void setWrapMode(WrapMode mode) { wrapMode_ = mode; }
    // Seconds; 0 without curves.
    float length() const;

    // Distinct target paths in first-use order; a binding's target is the index of its path.
    const std::vector<std::string>& targetPaths() const { return paths_; }
    int TargetIndex(const Binding& b) const;

    // Writes every curve's value at `time` (seconds, not wrapped) into the targets, which are
    // indexed like targetPaths() (null entries are skipped). Euler curves replace only their own
    // component of `eulerBase[i]` (the angles of target i when sampling began); without a base
    // the target's present angles are used.
    void Apply(const std::vector<Transform*>& targets, float time,
               const std::vector<Vec3>* eulerBase = nullptr) const;
    // Samples this clip on `root` (and its descendants) at `time`.
    void SampleAnimation(Transform& root, float time) const;

    static bool ParseProperty(const std::string& name, AnimProperty& out);

    // JSON: {"name", "wrapMode": "once"|"loop", "curves": [{"path", "property", "keys"}]}.
    // FromJson returns null and sets `error` for malformed data.
    nlohmann::json ToJson() const;
    static std::shared_ptr<AnimationClip> FromJson(const nlohmann::json& j, std::string& error);

private:
    std::vector<Binding> bindings_;
    std::vector<std::string> paths_;
    WrapMode wrapMode_ = WrapMode::Once;
};

} // namespace engine
