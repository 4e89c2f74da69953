/*
 * Checks the faces AvatarExpression gives for feelings, and how it lays a feeling over the face
 * that comes from the body's posture. Faces are compared through one summed distance, so the tests
 * ask for clear separation or near equality instead of exact field values. Named feelings then get
 * bounds on the few features that make them readable, and the last test steps the weights of one
 * pose through none, full and half.
 */
#include "desktop/AvatarExpression.h"

#include <gtest/gtest.h>

#include <cmath>

namespace companion {
namespace {

// Sums the absolute differences of the fields listed here, unweighted, so 0 means they all agree.
// A FaceShape field left out of the sum would go unnoticed by the tests that rely on it.
float Distance(const FaceShape& a, const FaceShape& b) {
    return std::abs(a.browRaise - b.browRaise) + std::abs(a.browWorry - b.browWorry) +
           std::abs(a.browAsym - b.browAsym) + std::abs(a.eyeOpen - b.eyeOpen) + std::abs(a.eyeSmile - b.eyeSmile) +
           std::abs(a.wink - b.wink) + std::abs(a.smile - b.smile) + std::abs(a.smirk - b.smirk) +
           std::abs(a.mouthOpen - b.mouthOpen) + std::abs(a.mouthWidth - b.mouthWidth) +
           std::abs(a.mouthRound - b.mouthRound) + std::abs(a.blush - b.blush) + std::abs(a.lipRed - b.lipRed) +
           std::abs(a.lipPale - b.lipPale) + std::abs(a.gazeX - b.gazeX) + std::abs(a.gazeY - b.gazeY);
}

// The order matters: the values run from Happy = 0 to Dance = 12 and go to ForFeeling as plain
// integers.
enum Feeling {
    Happy,
    Upset,
    Greetings,
    Excited,
    Surprised,
    Bored,
    LOL,
    Shy,
    Flirty,
    Confident,
    Explaining,
    Neutral,
    Dance
};

TEST(AvatarExpressionTest, EachFeelingHasAFaceOfItsOwn) {
    for (int a = 0; a <= Dance; ++a) {
        for (int b = a + 1; b <= Dance; ++b) {
            EXPECT_GT(Distance(AvatarExpression::ForFeeling(a), AvatarExpression::ForFeeling(b)), 0.5f)
                << "feelings " << a << " and " << b;
        }
    }
    EXPECT_EQ(Distance(AvatarExpression::ForFeeling(99), AvatarExpression::ForFeeling(Neutral)), 0.0f)
        << "a value outside the thirteen rests";
}

TEST(AvatarExpressionTest, TheFacesSayWhatTheFeelingsAre) {
    const auto f = [](int feeling) { return AvatarExpression::ForFeeling(feeling); };
    EXPECT_GT(f(Happy).smile, 0.8f);
    EXPECT_LT(f(Upset).smile, -0.5f);
    EXPECT_GT(f(Upset).browWorry, 0.5f);
    EXPECT_GT(f(Surprised).eyeOpen, 1.3f);
    EXPECT_GT(f(Surprised).mouthRound, 0.5f);
    EXPECT_LT(f(Bored).eyeOpen, 0.6f);
    EXPECT_GT(f(LOL).mouthOpen, 0.5f);
    EXPECT_LT(f(LOL).eyeOpen, 0.3f);
    EXPECT_GT(f(Shy).blush, 0.8f);
    EXPECT_GT(f(Shy).gazeY, 0.3f) << "looks down";
    EXPECT_GT(f(Flirty).blush, 0.4f);
    EXPECT_GT(f(Flirty).lipRed, 0.5f);
    EXPECT_GT(f(Confident).smirk, 0.3f);
    EXPECT_GT(f(Excited).eyeOpen, 1.1f);
}

TEST(AvatarExpressionTest, WeightsBlendTheFeelingOverTheBodysMood) {
    AvatarPose pose;
    const AvatarPosture body;
    const FaceShape rest = AvatarExpression::ForPosture(body);
    pose.feeling = Upset;
    pose.feelingWeight = 0.0f;
    EXPECT_EQ(Distance(AvatarExpression::Of(pose, body), rest), 0.0f);
    pose.feelingWeight = 1.0f;
    EXPECT_LT(Distance(AvatarExpression::Of(pose, body), AvatarExpression::ForFeeling(Upset)), 1e-5f);
    // Half way between two feelings the face is between them, never either one.
    pose.feelingBefore = Happy;
    // The two weights share the face equally and sum to 1.
    pose.feelingBeforeWeight = 0.5f;
    pose.feelingWeight = 0.5f;
    const FaceShape between = AvatarExpression::Of(pose, body);
    EXPECT_LT(between.smile, AvatarExpression::ForFeeling(Happy).smile);
    EXPECT_GT(between.smile, AvatarExpression::ForFeeling(Upset).smile);
}

}  // namespace
}  // namespace companion
