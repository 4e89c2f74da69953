/*
 * Pins down the arithmetic of Vector3 and its answers at the edges: vectors too short to have a
 * direction, interpolation factors outside 0 to 1, and steps that reach or pass their target.
 * Results that must come out exactly are compared with ==, those that go through a root or an
 * angle with a tolerance where rounding may show.
 */
#include "platform/engine/Vector3.h"

#include <gtest/gtest.h>

#include "tests/platform/engine/MathTestSupport.h"

namespace companion::testing {
namespace {

TEST(Vector3Test, ArithmeticDotCrossAndLengths) {
    const Vector3 a{1, 2, 3};
    const Vector3 b{4, -5, 6};
    EXPECT_EQ(a + b, Vector3(5, -3, 9));
    EXPECT_EQ(a - b, Vector3(-3, 7, -3));
    EXPECT_EQ(a * 2.0f, Vector3(2, 4, 6));
    EXPECT_EQ(2.0f * a, Vector3(2, 4, 6));
    EXPECT_EQ(b / 2.0f, Vector3(2, -2.5f, 3));
    EXPECT_EQ(-a, Vector3(-1, -2, -3));
    EXPECT_EQ(Vector3::Scale(a, b), Vector3(4, -10, 18));
    EXPECT_FLOAT_EQ(Vector3::Dot(a, b), 12.0f);
    // x = 2*6 - 3*(-5) = 27, y = 3*4 - 1*6 = 6, z = 1*(-5) - 2*4 = -13.
    EXPECT_EQ(Vector3::Cross(a, b), Vector3(27, 6, -13));
    // In the left-handed y-up space: right x up = forward.
    EXPECT_EQ(Vector3::Cross(Vector3::Right(), Vector3::Up()), Vector3::Forward());
    EXPECT_FLOAT_EQ(Vector3(3, 4, 0).Magnitude(), 5.0f);
    EXPECT_FLOAT_EQ(Vector3(3, 4, 0).SqrMagnitude(), 25.0f);
    EXPECT_FLOAT_EQ(Vector3::Distance({1, 1, 1}, {1, 4, 5}), 5.0f);
}

TEST(Vector3Test, NormalizedGivesZeroForAlmostZeroVectors) {
    EXPECT_TRUE(Near(Vector3(3, 4, 0).Normalized(), {0.6f, 0.8f, 0}));
    // A length of 1e-6 counts as zero: the result is the zero vector, not a unit vector blown up
    // from rounding noise.
    EXPECT_EQ(Vector3(1e-6f, 0, 0).Normalized(), Vector3::Zero());
    EXPECT_EQ(Vector3::Zero().Normalized(), Vector3::Zero());
}

TEST(Vector3Test, LerpClampsAndLerpUnclampedExtrapolates) {
    const Vector3 a{0, 0, 0};
    const Vector3 b{10, -10, 2};
    EXPECT_EQ(Vector3::Lerp(a, b, 0.5f), Vector3(5, -5, 1));
    EXPECT_EQ(Vector3::Lerp(a, b, 2.0f), b);
    EXPECT_EQ(Vector3::Lerp(a, b, -1.0f), a);
    EXPECT_EQ(Vector3::LerpUnclamped(a, b, 2.0f), Vector3(20, -20, 4));
}

TEST(Vector3Test, MoveTowardsStepsAndLandsExactlyOnTheTarget) {
    const Vector3 target{0, 0, 10};
    EXPECT_TRUE(Near(Vector3::MoveTowards({0, 0, 0}, target, 3), {0, 0, 3}));
    EXPECT_EQ(Vector3::MoveTowards({0, 0, 9}, target, 1), target) << "a step equal to the distance arrives";
    EXPECT_EQ(Vector3::MoveTowards({0, 0, 9.5f}, target, 1), target) << "no overshoot";
    // Distance and step are both 0 here, so the direction must not be computed by dividing by the
    // distance.
    EXPECT_EQ(Vector3::MoveTowards(target, target, 0), target);
}

TEST(Vector3Test, AngleBetweenDirections) {
    EXPECT_NEAR(Vector3::Angle(Vector3::Right(), Vector3::Up()), 90.0f, 1e-4);
    EXPECT_NEAR(Vector3::Angle({1, 0, 0}, {1, 1, 0}), 45.0f, 1e-4);
    EXPECT_NEAR(Vector3::Angle(Vector3::Forward(), Vector3::Back()), 180.0f, 1e-4);
    EXPECT_EQ(Vector3::Angle(Vector3::Zero(), Vector3::Up()), 0.0f);
}

}  // namespace
}  // namespace companion::testing
