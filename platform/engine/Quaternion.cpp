#include "platform/engine/Quaternion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace companion {

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;
constexpr double kRadToDeg = 180.0 / std::numbers::pi;

// Angles come back in 0 ... 360; rounding can land exactly on 360, which is the same angle as 0.
float NormalizeDegrees(double degrees) {
    double result = std::fmod(degrees, 360.0);
    if (result < 0.0) result += 360.0;
    auto single = static_cast<float>(result);
    if (single >= 360.0f) single = 0.0f;
    return single;
}

// Rotation matrix with the given column axes (each a unit vector, mutually orthogonal).
Quaternion FromAxes(Vector3 xAxis, Vector3 yAxis, Vector3 zAxis) {
    const double m00 = xAxis.x, m01 = yAxis.x, m02 = zAxis.x;
    const double m10 = xAxis.y, m11 = yAxis.y, m12 = zAxis.y;
    const double m20 = xAxis.z, m21 = yAxis.z, m22 = zAxis.z;
    const double trace = m00 + m11 + m22;
    double qx, qy, qz, qw;
    // Pick the largest diagonal term so the square root never sees a small or negative number.
    if (trace > 0.0) {
        const double s = std::sqrt(trace + 1.0) * 2.0;
        qw = 0.25 * s;
        qx = (m21 - m12) / s;
        qy = (m02 - m20) / s;
        qz = (m10 - m01) / s;
    } else if (m00 > m11 && m00 > m22) {
        const double s = std::sqrt(1.0 + m00 - m11 - m22) * 2.0;
        qw = (m21 - m12) / s;
        qx = 0.25 * s;
        qy = (m01 + m10) / s;
        qz = (m02 + m20) / s;
    } else if (m11 > m22) {
        const double s = std::sqrt(1.0 + m11 - m00 - m22) * 2.0;
        qw = (m02 - m20) / s;
        qx = (m01 + m10) / s;
        qy = 0.25 * s;
        qz = (m12 + m21) / s;
    } else {
        const double s = std::sqrt(1.0 + m22 - m00 - m11) * 2.0;
        qw = (m10 - m01) / s;
        qx = (m02 + m20) / s;
        qy = (m12 + m21) / s;
        qz = 0.25 * s;
    }
    return Quaternion(static_cast<float>(qx), static_cast<float>(qy), static_cast<float>(qz), static_cast<float>(qw))
        .Normalized();
}

}  // namespace

Quaternion Quaternion::Euler(float xDegrees, float yDegrees, float zDegrees) {
    const double hx = xDegrees * kDegToRad * 0.5;
    const double hy = yDegrees * kDegToRad * 0.5;
    const double hz = zDegrees * kDegToRad * 0.5;
    const double sx = std::sin(hx), cx = std::cos(hx);
    const double sy = std::sin(hy), cy = std::cos(hy);
    const double sz = std::sin(hz), cz = std::cos(hz);
    // Expanded product qy * qx * qz: z is applied first, then x, then y.
    return {static_cast<float>(cy * sx * cz + sy * cx * sz), static_cast<float>(sy * cx * cz - cy * sx * sz),
            static_cast<float>(cy * cx * sz - sy * sx * cz), static_cast<float>(cy * cx * cz + sy * sx * sz)};
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    const Vector3 unit = axis.Normalized();
    if (unit == Vector3::Zero()) return Identity();
    const double half = degrees * kDegToRad * 0.5;
    const auto s = static_cast<float>(std::sin(half));
    return {unit.x * s, unit.y * s, unit.z * s, static_cast<float>(std::cos(half))};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    const Vector3 zAxis = forward.Normalized();
    if (zAxis == Vector3::Zero()) return Identity();
    Vector3 xAxis = Vector3::Cross(up, zAxis).Normalized();
    if (xAxis == Vector3::Zero()) {
        // Looking along up: any right axis is as good as another; keep it on the world's x axis
        // (or z when forward lies on x) so the answer is stable.
        const Vector3 fallback = std::fabs(zAxis.x) < 0.9f ? Vector3::Right() : Vector3::Forward();
        const Vector3 yTemp = Vector3::Cross(zAxis, fallback).Normalized();
        xAxis = Vector3::Cross(yTemp, zAxis).Normalized();
    }
    const Vector3 yAxis = Vector3::Cross(zAxis, xAxis);
    return FromAxes(xAxis, yAxis, zAxis);
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
    return SlerpUnclamped(a, b, std::clamp(t, 0.0f, 1.0f));
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
    double cosine = Dot(a, b);
    if (cosine < 0.0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        cosine = -cosine;
    }
    double wa, wb;
    if (cosine > 0.9995) {
        // Nearly the same rotation: the sine below would divide by almost zero.
        wa = 1.0 - t;
        wb = t;
    } else {
        const double angle = std::acos(std::min(cosine, 1.0));
        const double sine = std::sin(angle);
        wa = std::sin((1.0 - t) * angle) / sine;
        wb = std::sin(t * angle) / sine;
    }
    return Quaternion(static_cast<float>(wa * a.x + wb * b.x), static_cast<float>(wa * a.y + wb * b.y),
                      static_cast<float>(wa * a.z + wb * b.z), static_cast<float>(wa * a.w + wb * b.w))
        .Normalized();
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
    return LerpUnclamped(a, b, std::clamp(t, 0.0f, 1.0f));
}

Quaternion Quaternion::LerpUnclamped(Quaternion a, Quaternion b, float t) {
    if (Dot(a, b) < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};
    const float s = 1.0f - t;
    return Quaternion(s * a.x + t * b.x, s * a.y + t * b.y, s * a.z + t * b.z, s * a.w + t * b.w).Normalized();
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    const double cosine = std::min(std::fabs(static_cast<double>(Dot(a, b))), 1.0);
    if (cosine > 1.0 - 1e-6) return 0.0f;
    return static_cast<float>(std::acos(cosine) * 2.0 * kRadToDeg);
}

Quaternion Quaternion::Inverse(Quaternion q) {
    const float norm = Dot(q, q);
    if (norm == 0.0f) return Identity();
    return {-q.x / norm, -q.y / norm, -q.z / norm, q.w / norm};
}

Quaternion Quaternion::Normalized() const {
    const float length = std::sqrt(Dot(*this, *this));
    if (length < 1e-15f) return Identity();
    return {x / length, y / length, z / length, w / length};
}

Vector3 Quaternion::EulerAngles() const {
    const Quaternion q = Normalized();
    const double qx = q.x, qy = q.y, qz = q.z, qw = q.w;
    // Entries of the rotation matrix R = Ry * Rx * Rz that the three angles are read from.
    const double r02 = 2.0 * (qx * qz + qw * qy);
    const double r22 = 1.0 - 2.0 * (qx * qx + qy * qy);
    const double r10 = 2.0 * (qx * qy + qw * qz);
    const double r11 = 1.0 - 2.0 * (qx * qx + qz * qz);
    const double r12 = 2.0 * (qy * qz - qw * qx);
    const double r00 = 1.0 - 2.0 * (qy * qy + qz * qz);
    const double r20 = 2.0 * (qx * qz - qw * qy);
    const double sinX = std::clamp(-r12, -1.0, 1.0);
    double ex, ey, ez;
    if (std::fabs(sinX) > 0.999999) {
        // Looking straight up or down: y and z turn about the same axis; put it all in y.
        ex = sinX > 0 ? 90.0 : -90.0;
        ey = std::atan2(-r20, r00) * kRadToDeg;
        ez = 0.0;
    } else {
        ex = std::asin(sinX) * kRadToDeg;
        ey = std::atan2(r02, r22) * kRadToDeg;
        ez = std::atan2(r10, r11) * kRadToDeg;
    }
    return {NormalizeDegrees(ex), NormalizeDegrees(ey), NormalizeDegrees(ez)};
}

Quaternion operator*(Quaternion a, Quaternion b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Vector3 operator*(Quaternion q, Vector3 v) {
    // v' = v + 2w(u x v) + 2u x (u x v), with u the imaginary part.
    const Vector3 u{q.x, q.y, q.z};
    const Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * q.w + Vector3::Cross(u, t);
}

}  // namespace companion
