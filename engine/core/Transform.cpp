/*
 * Turns local position, rotation and scale into world values on demand. The setters store a
 * changed value and call InvalidateWorld, which marks the transform and its descendants dirty; the
 * world getters then rebuild through RecomputeWorld, which pulls the parent's values first.
 * Hierarchy calls go through the owning GameObject, so the tree itself is not kept here. Pose
 * stamps run beside the dirty flag for callers that poll.
 */
#include "engine/core/Transform.h"

#include <cstring>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"

namespace engine {

namespace {
// Bit for bit: writing back the very value a transform holds changes nothing, and then the
// cached world values (and the pose stamp) stay as they are.
template <class T> bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
} // namespace

void Transform::setLocalPosition(const Vec3& p) {
    if (SameBits(p, localPosition_)) return;
    localPosition_ = p;
    InvalidateWorld();
}
void Transform::setLocalRotation(const Quat& q) {
    // Normalised before the comparison because the stored value is: (2, 0, 0, 0) becomes (1, 0, 0,
    // 0) and counts as no change on an unrotated transform.
    const Quat n = glm::normalize(q);
    if (SameBits(n, localRotation_)) return;
    localRotation_ = n;
    InvalidateWorld();
}
void Transform::setLocalEulerAngles(const Vec3& degrees) { setLocalRotation(QuatFromEuler(degrees)); }
void Transform::setLocalScale(const Vec3& s) {
    if (SameBits(s, localScale_)) return;
    localScale_ = s;
    InvalidateWorld();
}

void Transform::InvalidateWorld() {
    // Stamped before the early return: a transform that is still dirty has moved again, and
    // pollers must see that. Descendants skipped below need no stamp, since PoseUnchangedSince
    // looks at every ancestor.
    poseStamp_ = ++poseClock_;
    // A clean transform has clean ancestors, so a dirty one has only dirty descendants.
    if (worldDirty_) return;
    worldDirty_ = true;
    if (!gameObject()) return;
    for (auto& child : gameObject()->children()) child->transform().InvalidateWorld();
}

bool Transform::PoseUnchangedSince(uint64_t since) const {
    for (const Transform* t = this; t; t = t->parent())
        if (t->poseStamp_ > since) return false;
    return true;
}

void Transform::RecomputeWorld() const {
    // Scale applies first, then rotation, then translation: with scale 2, no rotation and position
    // (5, 0, 0), the point (1, 0, 0) lands on (7, 0, 0).
    Mat4 local = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                 glm::scale(Mat4(1.0f), localScale_);
    if (Transform* p = parent()) {
        // Asking the parent cleans it first, up to the root, which keeps the rule InvalidateWorld
        // relies on: a clean transform has clean ancestors.
        world_ = p->localToWorldMatrix() * local;
        worldRotation_ = p->rotation() * localRotation_;
        lossyScale_ = p->lossyScale() * localScale_;
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
        lossyScale_ = localScale_;
    }
    worldDirty_ = false;
    inverseStale_ = true;
}

const Mat4& Transform::localToWorldMatrix() const {
    if (worldDirty_) RecomputeWorld();
    return world_;
}

Vec3 Transform::position() const { return Vec3(localToWorldMatrix()[3]); }
Quat Transform::rotation() const {
    if (worldDirty_) RecomputeWorld();
    return worldRotation_;
}
Vec3 Transform::lossyScale() const {
    if (worldDirty_) RecomputeWorld();
    return lossyScale_;
}

void Transform::setPosition(const Vec3& p) {
    Transform* par = parent();
    // Goes through the parent's inverse matrix: under an unrotated, unscaled parent at (10, 0, 0),
    // world (12, 0, 0) is stored as local (2, 0, 0).
    setLocalPosition(par ? par->InverseTransformPoint(p) : p);
}

void Transform::setRotation(const Quat& q) {
    Transform* par = parent();
    setLocalRotation(par ? glm::inverse(par->rotation()) * q : q);
}

Vec3 Transform::TransformPoint(const Vec3& local) const {
    return Vec3(localToWorldMatrix() * Vec4(local, 1.0f));
}
Vec3 Transform::InverseTransformPoint(const Vec3& world) const {
    const Mat4& m = localToWorldMatrix();
    if (inverseStale_) {
        worldInverse_ = glm::inverse(m);
        inverseStale_ = false;
    }
    return Vec3(worldInverse_ * Vec4(world, 1.0f));
}

Transform* Transform::parent() const {
    GameObject* p = gameObject() ? gameObject()->parent() : nullptr;
    return p ? &p->transform() : nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    gameObject()->SetParent(parent ? parent->gameObject() : nullptr, worldPositionStays);
}

int Transform::childCount() const { return static_cast<int>(gameObject()->children().size()); }

Transform* Transform::GetChild(int index) const {
    const auto& kids = gameObject()->children();
    if (index < 0 || index >= static_cast<int>(kids.size())) return nullptr;
    return &kids[index]->transform();
}

Transform* Transform::Find(const std::string& path) const {
    GameObject* found = gameObject()->Find(path);
    return found ? &found->transform() : nullptr;
}

int Transform::GetSiblingIndex() const { return gameObject()->siblingIndex(); }
void Transform::SetSiblingIndex(int index) { gameObject()->setSiblingIndex(index); }
void Transform::SetAsLastSibling() { gameObject()->setSiblingIndex(1 << 30); }

void Transform::Reflect(FieldVisitor& v) {
    // Rotation is stored as Euler degrees, the form people write in templates.
    Vec3 euler = localEulerAngles();
    // Kept to tell whether the visitor changed the angles; if not, the quaternion stays as it is
    // instead of taking a lossy trip through Euler angles.
    Vec3 before = euler;
    v("position", localPosition_);
    v("rotation", euler);
    v("scale", localScale_);
    if (v.reading() && euler != before) localRotation_ = QuatFromEuler(euler);
    // The visitor writes the fields directly, past the setters, so the cached world values must be
    // dropped here.
    if (v.reading()) InvalidateWorld();
}

} // namespace engine
