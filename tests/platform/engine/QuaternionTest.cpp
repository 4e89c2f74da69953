/*
 * Pins down the conventions of the quaternion math: turning directions, the order of Euler angles,
 * the canonical form of angles read back, and interpolation. Rotations are compared through
 * SameRotation and rotated vectors through Near, which leaves room for float rounding. Many
 * expectations are quarter or half turns, so they can be followed by hand along the axes. The
 * tests share no state.
 */
#include "platform/engine/Quaternion.h"

#include <gtest/gtest.h>

#include "tests/platform/engine/MathTestSupport.h"

namespace companion::testing {
namespace {

TEST(QuaternionTest, EulerTurnsAboutEachAxisTheEngineWay) {
    // Arguments are degrees about x, y and z. Each line turns about a single axis, so a wrong sign
    // in one axis fails only the line for that axis, before the combined turns below come into
    // play.
    EXPECT_TRUE(Near(Quaternion::Euler(0, 90, 0) * Vector3::Forward(), Vector3::Right()));
    EXPECT_TRUE(Near(Quaternion::Euler(90, 0, 0) * Vector3::Forward(), Vector3::Down()));
    EXPECT_TRUE(Near(Quaternion::Euler(0, 0, 90) * Vector3::Right(), Vector3::Up()));
    EXPECT_TRUE(SameRotation(Quaternion::AngleAxis(90, Vector3::Up()), Quaternion::Euler(0, 90, 0)));
}

TEST(QuaternionTest, EulerAppliesZThenXThenY) {
    // z first takes up to left, then y turns left to forward; another order would end elsewhere.
    EXPECT_TRUE(Near(Quaternion::Euler(0, 90, 90) * Vector3::Up(), Vector3::Forward()));
    // x first tips forward to down, and the y turn then leaves down where it is. With y first,
    // forward would become right, which the x turn does not move.
    EXPECT_TRUE(Near(Quaternion::Euler(90, 90, 0) * Vector3::Forward(), Vector3::Down()));
    // A product acts from right to left, so the z factor stands last.
    EXPECT_TRUE(SameRotation(Quaternion::Euler(30, 45, 60),
                             Quaternion::Euler(0, 45, 0) * Quaternion::Euler(30, 0, 0) * Quaternion::Euler(0, 0, 60)));
}

TEST(QuaternionTest, EulerAnglesRoundTrip) {
    struct Case {
        Vector3 in;
        Vector3 out;
    };
    // Negative angles come back with 360 added, so -20 becomes 340. A pitch of 100 tips 10 degrees
    // past straight down, which is the same as facing backwards (y 180), rolled over (z 180), with
    // a pitch of 80. At a pitch of 90, y and z turn about the same line, so the split between them
    // is a convention.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},           {{30, 45, 60}, {30, 45, 60}},  {{10, 200, 350}, {10, 200, 350}},
        {{-20, -90, 0}, {340, 270, 0}},                                   // angles come back in 0 ... 360
        {{300, 120, 45}, {300, 120, 45}}, {{100, 0, 0}, {80, 180, 180}},  // pitch past vertical has the equivalent canonical form
        {{90, 30, 0}, {90, 30, 0}},                                       // looking straight down: all the turn is in y
        {{0, 180, 0}, {0, 180, 0}},
    };
    for (const Case& c : cases) {
        const Vector3 angles = Quaternion::Euler(c.in).EulerAngles();
        // Near compares plain numbers, so 359.999 against 0 would fail although the rotation is
        // nearly the same. The next check compares the rotations themselves.
        EXPECT_TRUE(Near(angles, c.out, 2e-3f)) << "Euler" << c.in;
        EXPECT_TRUE(SameRotation(Quaternion::Euler(angles), Quaternion::Euler(c.in))) << "Euler" << c.in;
    }
}

TEST(QuaternionTest, LookRotationPointsForwardAlongTheDirectionAndUpTowardsUp) {
    struct Case {
        Vector3 forward;
        Vector3 up;
        Quaternion expected;
    };
    // The directions need not have unit length, as (1, 0, 1) shows. Looking downwards is a
    // positive pitch. With right as the up vector, the roll of 270 carries up onto right. A zero
    // direction gives the identity instead of failing.
    const Case cases[] = {
        {Vector3::Forward(), Vector3::Up(), Quaternion::Identity()},
        {Vector3::Right(), Vector3::Up(), Quaternion::Euler(0, 90, 0)},
        {Vector3::Back(), Vector3::Up(), Quaternion::Euler(0, 180, 0)},
        {{1, 0, 1}, Vector3::Up(), Quaternion::Euler(0, 45, 0)},
        {{0, -1, 1}, Vector3::Up(), Quaternion::Euler(45, 0, 0)},
        {Vector3::Forward(), Vector3::Right(), Quaternion::Euler(0, 0, 270)},
        {Vector3::Up(), Vector3::Up(), Quaternion::Euler(270, 0, 0)},  // along up: the right axis stays x
        {Vector3::Down(), Vector3::Up(), Quaternion::Euler(90, 0, 0)},
        {Vector3::Zero(), Vector3::Up(), Quaternion::Identity()},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(SameRotation(Quaternion::LookRotation(c.forward, c.up), c.expected))
            << "forward " << c.forward << " up " << c.up;
    }
    const Quaternion look = Quaternion::LookRotation({2, 3, -1});
    EXPECT_TRUE(Near(look * Vector3::Forward(), Vector3(2, 3, -1).Normalized()));
    // The right axis stays horizontal whatever the pitch, so its product with up is zero.
    EXPECT_NEAR(Vector3::Dot(look * Vector3::Right(), Vector3::Up()), 0.0f, 1e-5) << "no roll";
}

TEST(QuaternionTest, SlerpHalfwayAndAtItsEnds) {
    const Quaternion a = Quaternion::Identity();
    const Quaternion b = Quaternion::Euler(0, 90, 0);
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0)));
    // A quarter of 120 degrees is 30. A normalized lerp would reach only about 27.8 here, while
    // halfway the two methods agree, so t = 0.25 tells them apart.
    EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Slerp(a, Quaternion::Euler(0, 120, 0), 0.25f)), 30.0f, 1e-3)
        << "constant angular speed";
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.0f), a));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 1.0f), b));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 3.0f), b)) << "t is clamped";
    // The angle between the ends is zero, where the textbook slerp formula would divide by the
    // sine of zero.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(b, b, 0.3f), b));
}

TEST(QuaternionTest, InterpolationTakesTheShorterWay) {
    const Quaternion a = Quaternion::Euler(0, 10, 0);
    // From 10 to 350 it is 20 degrees through 0 and 340 the other way, so the midpoint must be 0,
    // not 180.
    const Quaternion b = Quaternion::Euler(0, 350, 0);
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::Identity()));
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, b, 0.5f), Quaternion::Identity()));
    // Negating all four parts keeps the rotation but flips the sign of the dot product with a. One
    // of b and flipped therefore has a negative one, and both must still take the short way.
    const Quaternion flipped{-b.x, -b.y, -b.z, -b.w};
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, flipped, 0.5f), Quaternion::Identity()));
}

TEST(QuaternionTest, LerpNormalizesAndClamps) {
    const Quaternion lerped = Quaternion::Lerp(Quaternion::Identity(), Quaternion::Euler(0, 90, 0), 0.5f);
    // Without normalizing, the midpoint would have length cos 22.5 degrees, about 0.92, and this
    // product would be about 0.85.
    EXPECT_NEAR(Quaternion::Dot(lerped, lerped), 1.0f, 1e-6);
    EXPECT_TRUE(SameRotation(lerped, Quaternion::Euler(0, 45, 0))) << "symmetric halfway is exact";
    // A t of -1 counts as 0; extrapolating would turn past the start to the other side.
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(Quaternion::Identity(), Quaternion::Euler(0, 90, 0), -1.0f),
                             Quaternion::Identity()));
}

TEST(QuaternionTest, ProductsInverseAndAngle) {
    const Quaternion yaw = Quaternion::Euler(0, 90, 0);
    const Quaternion pitch = Quaternion::Euler(30, 0, 0);
    const Vector3 v{1, 2, 3};
    EXPECT_TRUE(SameRotation(yaw * yaw, Quaternion::Euler(0, 180, 0)));
    EXPECT_TRUE(Near((yaw * pitch) * v, yaw * (pitch * v))) << "the right-hand rotation applies first";
    EXPECT_TRUE(SameRotation(yaw * Quaternion::Inverse(yaw), Quaternion::Identity()));
    EXPECT_TRUE(Near(Quaternion::Inverse(pitch) * (pitch * v), v));
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Identity(), yaw), 90.0f, 1e-3);
    // Compared exactly, because a dot product rounded slightly off 1 could turn into a small angle
    // or NaN through acos.
    EXPECT_EQ(Quaternion::Angle(yaw, yaw), 0.0f);
    EXPECT_NEAR(Quaternion::Dot(yaw, yaw), 1.0f, 1e-6);
}

}  // namespace
}  // namespace companion::testing
