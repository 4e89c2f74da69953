/*
 * Composes placements along the parent chain by recursion. Only local values are stored, so the
 * world getters walk up to the root on each call, and the world setters first convert their
 * argument into the parent's space. Moving a parent therefore moves its children with no update
 * step.
 */
#include "platform/engine/Transform.h"

#include "platform/engine/SceneObject.h"

namespace companion {

namespace {

// A zero scale flattens an axis and loses the original coordinate, so 0 is returned instead of
// infinity or NaN.
float SafeDivide(float value, float by) { return by == 0.0f ? 0.0f : value / by; }

Vector3 SafeDivide(Vector3 value, Vector3 by) {
    return {SafeDivide(value.x, by.x), SafeDivide(value.y, by.y), SafeDivide(value.z, by.z)};
}

}  // namespace

Transform* Transform::Parent() const {
    if (object_ == nullptr || object_->Parent() == nullptr) return nullptr;
    return &object_->Parent()->GetTransform();
}

Vector3 Transform::TransformPoint(Vector3 localPoint) const {
    // Scale, rotate, move, then pass the result to the parent. InverseTransformPoint has to undo
    // these in the opposite order, starting at the root.
    Vector3 point = localPosition_ + localRotation_ * Vector3::Scale(localScale_, localPoint);
    if (const Transform* parent = Parent()) point = parent->TransformPoint(point);
    return point;
}

Vector3 Transform::InverseTransformPoint(Vector3 worldPoint) const {
    Vector3 point = worldPoint;
    if (const Transform* parent = Parent()) point = parent->InverseTransformPoint(point);
    return SafeDivide(Quaternion::Inverse(localRotation_) * (point - localPosition_), localScale_);
}

Vector3 Transform::Position() const {
    if (const Transform* parent = Parent()) return parent->TransformPoint(localPosition_);
    return localPosition_;
}

void Transform::SetPosition(Vector3 position) {
    if (const Transform* parent = Parent()) {
        localPosition_ = parent->InverseTransformPoint(position);
    } else {
        localPosition_ = position;
    }
}

Quaternion Transform::Rotation() const {
    if (const Transform* parent = Parent()) return parent->Rotation() * localRotation_;
    return localRotation_;
}

void Transform::SetRotation(Quaternion rotation) {
    if (const Transform* parent = Parent()) {
        localRotation_ = Quaternion::Inverse(parent->Rotation()) * rotation;
    } else {
        localRotation_ = rotation;
    }
}

Vector3 Transform::LossyScale() const {
    if (const Transform* parent = Parent()) return Vector3::Scale(parent->LossyScale(), localScale_);
    return localScale_;
}

void Transform::Translate(Vector3 offset, Space space) {
    // Only rotation is applied, so the object's scale does not stretch the step.
    if (space == Space::Self) offset = TransformDirection(offset);
    SetPosition(Position() + offset);
}

void Transform::Rotate(Vector3 eulerDegrees, Space space) {
    const Quaternion turn = Quaternion::Euler(eulerDegrees);
    if (space == Space::Self) {
        // A factor on the right turns about the object's own axes; on the left, as below, about
        // the scene's, which needs the world rotation.
        localRotation_ = localRotation_ * turn;
    } else {
        SetRotation(turn * Rotation());
    }
}

void Transform::LookAt(Vector3 worldPoint, Vector3 worldUp) {
    const Vector3 direction = worldPoint - Position();
    // Normalized gives zero for lengths up to 1e-5, so points that close count as here.
    if (direction.Normalized() == Vector3::Zero()) return;
    SetRotation(Quaternion::LookRotation(direction, worldUp));
}

}  // namespace companion
