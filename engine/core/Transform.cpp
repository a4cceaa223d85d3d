/*
 * Holds the object tree and the local position, rotation and scale of each node. World values are
 * not cached: they are worked out on each read by walking up the parents, so moving a parent needs
 * no update of its children. Parents own their children's game objects, while parentless objects
 * are owned by their scene, and SetParent moves ownership between the two and runs the activation
 * changes that follow.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Scene.h"
#include "engine/core/detail/Lifecycle.h"
#include "engine/services/Debug.h"

namespace engine {

namespace {
// A zero scale has no inverse, so 0 stands in for infinity: scale (2, 0, 4) inverts to (0.5, 0,
// 0.25), and inverse transforms give 0 on the flattened axis.
float SafeInverse(float v) {
    return v == 0.0f ? 0.0f : 1.0f / v;
}
Vector3 InverseScale(const Vector3& s) {
    return Vector3(SafeInverse(s.x), SafeInverse(s.y), SafeInverse(s.z));
}
}  // namespace

Transform::~Transform() = default;

// Rotations already within 1e-6 of unit squared length are returned untouched, which saves a
// square root and keeps their exact bits.
Quaternion Transform::NormalizedIfNeeded(const Quaternion& q) {
    const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    return std::abs(lengthSquared - 1.0f) <= 1e-6f ? q : q.normalized();
}

// Copies the local pose but neither the parent nor the children, because child objects are
// uniquely owned and a copy has no place in the tree yet.
Transform::Transform(const Transform& other)
    : Component(other),
      localPosition_(other.localPosition_),
      localRotation_(other.localRotation_),
      localScale_(other.localScale_) {}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) {
        Debug::LogError("Transform child out of bounds");
        return nullptr;
    }
    return children_[static_cast<std::size_t>(index)]->transform();
}

// Counts positions in the owning list, the parent's children or the scene's roots. Also returns 0
// when the object is in no list, so 0 alone does not prove membership.
int Transform::GetSiblingIndex() const {
    if (parent_) {
        const auto& siblings = parent_->children_;
        for (std::size_t i = 0; i < siblings.size(); ++i) {
            if (siblings[i].get() == gameObject()) return static_cast<int>(i);
        }
        return 0;
    }
    Scene* scene = gameObject()->scene();
    return scene ? std::max(0, scene->IndexOfRoot(gameObject())) : 0;
}

namespace {
// Moves one item so that it ends up at index, clamped to the list. For [A, B, C, D], moving 0 to 2
// erases A and inserts it at 2, giving [B, C, A, D]. The list must not be empty, or the clamp
// bounds would cross.
template <typename Vec>
void MoveTo(Vec& items, std::size_t from, int index) {
    const std::size_t to = static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(items.size()) - 1));
    auto item = std::move(items[from]);
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(from));
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(to), std::move(item));
}
}  // namespace

void Transform::SetSiblingIndex(int index) {
    const auto from = static_cast<std::size_t>(GetSiblingIndex());
    if (parent_) {
        // The membership check matters because GetSiblingIndex gives 0 for an unlisted object, and
        // without it the scene's first root would be moved instead.
        MoveTo(parent_->children_, from, index);
    } else if (Scene* scene = gameObject()->scene(); scene && scene->IndexOfRoot(gameObject()) >= 0) {
        MoveTo(scene->roots_, from, index);
    }
}

void Transform::SetAsLastSibling() {
    // For a root the huge index is clamped down to the last place by MoveTo.
    SetSiblingIndex(parent_ ? parent_->childCount() - 1 : 1 << 30);
}

// A transform counts as a child of itself, which SetParent relies on to refuse self-parenting.
bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t != nullptr; t = t->parent_) {
        if (t == ancestor) return true;
    }
    return false;
}

// Walks one level per segment, so "Arm/Hand" looks for Arm among the direct children, then Hand
// among Arm's. The first child with a matching name is taken without backtracking: if a second Arm
// holds the Hand, the result is null.
Transform* Transform::Find(std::string_view nameOrPath) const {
    const Transform* current = this;
    std::string_view rest = nameOrPath;
    while (true) {
        const auto slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        const Transform* next = nullptr;
        for (const auto& child : current->children_) {
            if (child->name() == segment) {
                next = child->transform();
                break;
            }
        }
        if (!next) return nullptr;
        if (slash == std::string_view::npos) return const_cast<Transform*>(next);
        current = next;
        rest = rest.substr(slash + 1);
    }
}

void Transform::AdoptChild(std::unique_ptr<GameObject> child, int index) {
    // Must come before the move below, which leaves child null. The scene of the subtree is not
    // touched here; SetParent sets it afterwards.
    child->transform_->parent_ = this;
    if (index < 0 || index >= childCount()) {
        children_.push_back(std::move(child));
    } else {
        children_.insert(children_.begin() + index, std::move(child));
    }
}

std::unique_ptr<GameObject> Transform::ReleaseChild(const GameObject* child) {
    auto it =
        std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == child; });
    if (it == children_.end()) return nullptr;
    std::unique_ptr<GameObject> owned = std::move(*it);
    children_.erase(it);
    owned->transform_->parent_ = nullptr;
    return owned;
}

// Checks come first, so a refused call changes nothing. With worldPositionStays false the local
// values are kept, and the object moves in the world with its new parent.
void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    GameObject* go = gameObject();
    if (newParent == parent_) return;
    if (newParent && newParent->IsChildOf(this)) {
        Debug::LogError("Cannot make '" + go->name() + "' a child of itself or of one of its children");
        return;
    }
    Scene* scene = go->scene();
    // A parentless object outside a scene's root list has no owner here that could release it.
    if (!parent_ && !(scene && scene->IndexOfRoot(go) >= 0)) {
        Debug::LogError("Cannot reparent '" + go->name() + "': it is a template outside every scene");
        return;
    }
    // Liveness and world pose are read before the release, since both the parent chain and the
    // scene change after it.
    const bool wasLive = Lifecycle::IsLive(*go);
    const Vector3 worldPosition = position();
    const Quaternion worldRotation = rotation();
    const Vector3 worldScale = lossyScale();

    // Keeps the object alive while it is in neither list.
    std::unique_ptr<GameObject> owned = parent_ ? parent_->ReleaseChild(go) : scene->ReleaseRoot(go);
    if (newParent) {
        newParent->AdoptChild(std::move(owned));
        go->SetSceneRecursive(newParent->gameObject()->scene());
    } else {
        // A child detached from a tree without a scene needs one to own it as a root.
        if (!scene) scene = Player::Current().sceneForNewObjects();
        scene->AdoptRoot(std::move(owned));
        go->SetSceneRecursive(scene);
    }

    if (worldPositionStays) {
        SetPosition(worldPosition);
        SetRotation(worldRotation);
        // Divides out the new parent's scale per axis: world scale 2 under a parent of scale 4
        // gives local 0.5.
        localScale_ = parent_ ? Vector3::Scale(worldScale, InverseScale(parent_->lossyScale())) : worldScale;
    }

    // Runs last so that hooks see the final parent, scene and pose. A move between two live places
    // triggers neither branch.
    const bool isLive = Lifecycle::IsLive(*go);
    if (!wasLive && isLive) {
        Lifecycle::ActivateTree(*go);
    } else if (wasLive && !isLive) {
        Lifecycle::DeactivateTree(*go);
    }
}

// Each pass removes the last child, which ends the loop; children A, B, C of one scene are
// appended to its roots as C, B, A.
void Transform::DetachChildren() {
    while (!children_.empty()) children_.back()->transform()->SetParent(nullptr, true);
}

void Transform::SetLocalPositionAndRotation(const Vector3& p, const Quaternion& q) {
    localPosition_ = p;
    SetLocalRotation(q);
}

Vector3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(const Vector3& p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
}

Quaternion Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(const Quaternion& q) {
    // World rotation is parent times local, so the parent's inverse goes on the left to solve for
    // local.
    localRotation_ = NormalizedIfNeeded(parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q);
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    SetPosition(p);
    SetRotation(q);
}

// Multiplies scales per axis and ignores rotations between levels, so it is approximate when a
// rotated child sits under an unevenly scaled parent.
Vector3 Transform::lossyScale() const {
    return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

Matrix4x4 Transform::localToWorldMatrix() const {
    Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    return parent_ ? parent_->localToWorldMatrix() * local : local;
}

Matrix4x4 Transform::worldToLocalMatrix() const {
    return localToWorldMatrix().inverse();
}

// Scales, rotates, then offsets, and repeats that in each parent. With local position (1, 0, 0),
// scale 2 and no rotation, (3, 0, 0) becomes (7, 0, 0) in the parent's space.
Vector3 Transform::TransformPoint(const Vector3& p) const {
    Vector3 local = localPosition_ + localRotation_ * Vector3::Scale(localScale_, p);
    return parent_ ? parent_->TransformPoint(local) : local;
}

// Undoes TransformPoint in reverse order, starting from the outermost parent: (7, 0, 0) less the
// offset 1, times 0.5, gives (3, 0, 0) again.
Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    Vector3 inParent = parent_ ? parent_->InverseTransformPoint(p) : p;
    return Vector3::Scale(InverseScale(localScale_),
                          Quaternion::Inverse(localRotation_) * (inParent - localPosition_));
}

// Applies rotation alone, so length is kept; TransformVector also applies scale, and neither
// applies position.
Vector3 Transform::TransformDirection(const Vector3& d) const {
    return rotation() * d;
}

Vector3 Transform::InverseTransformDirection(const Vector3& d) const {
    return Quaternion::Inverse(rotation()) * d;
}

Vector3 Transform::TransformVector(const Vector3& v) const {
    Vector3 local = localRotation_ * Vector3::Scale(localScale_, v);
    return parent_ ? parent_->TransformVector(local) : local;
}

Vector3 Transform::InverseTransformVector(const Vector3& v) const {
    Vector3 inParent = parent_ ? parent_->InverseTransformVector(v) : v;
    return Vector3::Scale(InverseScale(localScale_), Quaternion::Inverse(localRotation_) * inParent);
}

void Transform::Translate(const Vector3& translation, Space relativeTo) {
    if (relativeTo == Space::World) {
        SetPosition(position() + translation);
    } else {
        // The offset follows the object's own axes but is not scaled, so 1 unit stays 1 world
        // unit.
        SetPosition(position() + TransformDirection(translation));
    }
}

void Transform::Rotate(const Vector3& eulers, Space relativeTo) {
    const Quaternion r = Quaternion::Euler(eulers);
    if (relativeTo == Space::Self) {
        // Multiplying on the right turns about the object's own axes; on the left, as below, about
        // the world's.
        SetLocalRotation(localRotation_ * r);
    } else {
        SetRotation(r * rotation());
    }
}

void Transform::Rotate(const Vector3& axis, float angle, Space relativeTo) {
    if (relativeTo == Space::Self) {
        SetLocalRotation(localRotation_ * Quaternion::AngleAxis(angle, axis));
    } else {
        SetRotation(Quaternion::AngleAxis(angle, axis) * rotation());
    }
}

void Transform::LookAt(const Vector3& worldPosition, const Vector3& worldUp) {
    const Vector3 forward = worldPosition - position();
    // A target at the object's own position gives no direction, so the rotation is left as it was.
    if (forward.sqrMagnitude() == 0.0f) return;
    SetRotation(Quaternion::LookRotation(forward, worldUp));
}

}  // namespace engine
