#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// Position (world units), rotation and scale of a scene object, local to its parent. World
// values are derived and cached; changing a local value invalidates the subtree.
// Euler angles are degrees, applied z, then x, then y: (0, 180, z) is the z-rotated object
// mirrored left to right.
class Transform : public Component {
public:
    BP_TYPE_NAME("Transform")

    const Vec3& localPosition() const { return localPosition_; }
    void setLocalPosition(const Vec3& p);
    const Quat& localRotation() const { return localRotation_; }
    void setLocalRotation(const Quat& q);
    Vec3 localEulerAngles() const { return EulerFromQuat(localRotation_); }
    void setLocalEulerAngles(const Vec3& degrees);
    const Vec3& localScale() const { return localScale_; }
    void setLocalScale(const Vec3& s);

    Vec3 position() const;
    void setPosition(const Vec3& p);
    Quat rotation() const;
    void setRotation(const Quat& q);
    Vec3 eulerAngles() const { return EulerFromQuat(rotation()); }
    void setEulerAngles(const Vec3& degrees) { setRotation(QuatFromEuler(degrees)); }
    // Product of the scales up the hierarchy (rotations between them ignored).
    Vec3 lossyScale() const;

    const Mat4& localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }
    Vec3 TransformPoint(const Vec3& local) const;
    Vec3 InverseTransformPoint(const Vec3& world) const;
    Vec3 TransformDirection(const Vec3& local) const { return rotation() * local; }

    // Hierarchy, delegated to the scene object that owns the transforms.
    Transform* parent() const;
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const;
    Transform* GetChild(int index) const;
    // A descendant by relative path "a/b"; nullptr when there is none.
    Transform* Find(const std::string& path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling() { SetSiblingIndex(0); }

    void Reflect(FieldVisitor& v) override;

    // Called by the hierarchy when a parent changes or moves.
    void InvalidateWorld();

    // For caches that poll rather than get told: every change of a transform's local values, of
    // its parent or of its scene's root list stamps it with the next value of one clock that
    // only goes up. A world pose is unchanged since clock value `since` when neither the
    // transform nor anything above it has a later stamp.
    uint64_t poseStamp() const { return poseStamp_; }
    static uint64_t poseClock() { return poseClock_; }
    bool PoseUnchangedSince(uint64_t since) const;

private:
    void RecomputeWorld() const;

    uint64_t poseStamp_ = 0; // beside the position: pollers read both
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
    mutable Mat4 world_{1.0f};
    mutable Quat worldRotation_{1, 0, 0, 0};
    mutable Vec3 lossyScale_{1, 1, 1};
    mutable bool worldDirty_ = true;
    // The inverse of world_, made when first asked for after world_ changed: children placed in
    // world space under one parent all need it.
    mutable bool inverseStale_ = true;
    mutable Mat4 worldInverse_{1.0f};
    inline static uint64_t poseClock_ = 0;
};

} // namespace engine
