#pragma once
// Tolerant comparisons for the float math of the engine tests.

#include <gtest/gtest.h>

#include "platform/engine/Quaternion.h"
#include "platform/engine/Vector3.h"

namespace companion::testing {

inline ::testing::AssertionResult Near(Vector3 actual, Vector3 expected, float tolerance = 1e-5f) {
    if (Vector3::Distance(actual, expected) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not within " << tolerance << " of " << expected;
}

// Same rotation (q and -q count as equal).
inline ::testing::AssertionResult SameRotation(Quaternion actual, Quaternion expected, float degrees = 0.01f) {
    const float angle = Quaternion::Angle(actual, expected);
    if (angle <= degrees) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is " << angle << " degrees from " << expected;
}

}  // namespace companion::testing
