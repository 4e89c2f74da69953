#pragma once
// The placement of a scene object: position, rotation and scale relative to its parent (the
// "local" values) and in the scene (the "world" values, composed along the parent chain).
// Owned by its SceneObject, which keeps the parent chain; a Transform made on its own (an
// auxiliary placement for look-at computations) has no parent, so its local and world values agree.
// Main thread only, like the scene object it belongs to.

#include "platform/engine/Quaternion.h"
#include "platform/engine/Vector3.h"

namespace companion {

class SceneObject;

// Whether a relative move or turn is expressed in the object's own axes or in the scene's.
enum class Space { Self, World };

class Transform {
public:
    Transform() = default;
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    Vector3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 position) { localPosition_ = position; }
    Quaternion LocalRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion rotation) { localRotation_ = rotation; }
    Vector3 LocalScale() const { return localScale_; }
    void SetLocalScale(Vector3 scale) { localScale_ = scale; }
    Vector3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(Vector3 degrees) { localRotation_ = Quaternion::Euler(degrees); }

    Vector3 Position() const;
    void SetPosition(Vector3 position);
    Quaternion Rotation() const;
    void SetRotation(Quaternion rotation);
    Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::Euler(degrees)); }
    // The scale in the scene, the product of the local scales along the chain. It is exact only
    // while no rotated parent has a non-uniform scale.
    Vector3 LossyScale() const;

    // The object's own axes in the scene.
    Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
    Vector3 Right() const { return Rotation() * Vector3::Right(); }
    Vector3 Up() const { return Rotation() * Vector3::Up(); }

    // From this object's local space to the scene and back. An axis scaled to zero maps back to 0.
    Vector3 TransformPoint(Vector3 localPoint) const;
    Vector3 InverseTransformPoint(Vector3 worldPoint) const;
    Vector3 TransformDirection(Vector3 localDirection) const { return Rotation() * localDirection; }
    Vector3 InverseTransformDirection(Vector3 worldDirection) const {
        return Quaternion::Inverse(Rotation()) * worldDirection;
    }

    void Translate(Vector3 offset, Space space = Space::Self);
    // Turns by Euler angles in degrees, about the object's own axes or the scene's.
    void Rotate(Vector3 eulerDegrees, Space space = Space::Self);
    // Turns the forward axis towards a point in the scene; does nothing when the point is here.
    void LookAt(Vector3 worldPoint, Vector3 worldUp = Vector3::Up());

    // The parent's transform, or null at the root or for a transform made on its own.
    Transform* Parent() const;
    // The scene object this transform places; null for a transform made on its own.
    SceneObject* Object() const { return object_; }

private:
    friend class SceneObject;
    explicit Transform(SceneObject* object) : object_(object) {}

    SceneObject* object_ = nullptr;
    Vector3 localPosition_{};
    Quaternion localRotation_{};
    Vector3 localScale_ = Vector3::One();
};

}  // namespace companion
