/*
 * Vector lengths, blends and angles, with guards where a tiny length or rounding would spoil the
 * result.
 */
#include "platform/engine/Vector3.h"

#include <algorithm>
#include <numbers>

namespace companion {

namespace {
constexpr float kNormalizeEpsilon = 1e-5f;
}

float Vector3::Magnitude() const { return std::sqrt(SqrMagnitude()); }

Vector3 Vector3::Normalized() const {
    const float length = Magnitude();
    // Shorter vectors give zero, which Transform::LookAt uses to detect a missing direction.
    if (length > kNormalizeEpsilon) return *this / length;
    return Zero();
}

Vector3 Vector3::Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, std::clamp(t, 0.0f, 1.0f)); }

Vector3 Vector3::LerpUnclamped(Vector3 a, Vector3 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
    const Vector3 toTarget = target - current;
    const float distance = toTarget.Magnitude();
    // Returning the target itself prevents overshoot and division by zero: from 0 towards 10 with
    // a limit of 4, the results are 4, 8, 10.
    if (distance == 0.0f || distance <= maxDistanceDelta) return target;
    return current + toTarget / distance * maxDistanceDelta;
}

float Vector3::Angle(Vector3 from, Vector3 to) {
    const float denominator = std::sqrt(from.SqrMagnitude() * to.SqrMagnitude());
    if (denominator < 1e-15f) return 0.0f;
    // Rounding can push the quotient just past 1, where acos gives NaN.
    const float cosine = std::clamp(Dot(from, to) / denominator, -1.0f, 1.0f);
    return std::acos(cosine) * 180.0f / std::numbers::pi_v<float>;
}

}  // namespace companion
