#pragma once
// A rotation in the engine's left-handed, y-up, z-forward space (x, y, z imaginary parts, w real).
// Euler angles are in degrees and follow the game-engine convention the app's scene data is written
// in: a rotation by Euler(x, y, z) turns z degrees about the z axis, then x about the x axis, then
// y about the y axis; EulerAngles() gives angles back in 0 ... 360.
// A plain value type: safe to copy between threads; no shared state.

#include <ostream>

#include "platform/engine/Vector3.h"

namespace companion {

struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float xValue, float yValue, float zValue, float wValue)
        : x(xValue), y(yValue), z(zValue), w(wValue) {}

    static constexpr Quaternion Identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

    static Quaternion Euler(float xDegrees, float yDegrees, float zDegrees);
    static Quaternion Euler(Vector3 degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
    static Quaternion AngleAxis(float degrees, Vector3 axis);
    // The rotation whose forward (z) axis points along forward and whose up (y) axis is as close
    // to up as the forward direction allows. A zero forward gives the identity; a forward parallel
    // to up keeps the right (x) axis on the world's x axis.
    static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::Up());

    // Both take the shorter way round and clamp t to 0 ... 1. Lerp interpolates the components
    // and normalizes; Slerp keeps a constant angular speed.
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
    static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
    static Quaternion Lerp(Quaternion a, Quaternion b, float t);
    static Quaternion LerpUnclamped(Quaternion a, Quaternion b, float t);

    static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // Angle in degrees between two rotations; 0 when they (almost) coincide.
    static float Angle(Quaternion a, Quaternion b);
    static Quaternion Inverse(Quaternion q);

    Quaternion Normalized() const;
    Vector3 EulerAngles() const;

    friend Quaternion operator*(Quaternion a, Quaternion b);
    friend Vector3 operator*(Quaternion q, Vector3 v);
    // Exact comparison of the components; compare rotations with Angle() where rounding matters
    // (q and -q are the same rotation).
    friend constexpr bool operator==(Quaternion, Quaternion) = default;

    friend std::ostream& operator<<(std::ostream& out, Quaternion q) {
        return out << '(' << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ')';
    }
};

}  // namespace companion
