/*
 * Checks the body postures AvatarStateMotion computes for animator states, and the blending
 * between postures. State names come from the built animator asset, so a state added there is
 * covered without a change here. A pose is filled from a state name and a time, turned into a
 * posture, and compared with another by a weighted distance, either at one instant or averaged
 * over three seconds.
 */
#include "desktop/AvatarStateMotion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "avatar/AvatarAnimatorAsset.h"

namespace companion {
namespace {

// Lean, bob and head tilt are scaled up so that small changes in them count: a bob difference of
// 0.01 adds 0.2. A differing victory flag adds a flat 1.
float Distance(const AvatarPosture& a, const AvatarPosture& b) {
    const float fields[][2] = {
        {a.leftShoulder, b.leftShoulder}, {a.leftElbow, b.leftElbow},  {a.rightShoulder, b.rightShoulder},
        {a.rightElbow, b.rightElbow},     {a.leftHip, b.leftHip},      {a.leftKnee, b.leftKnee},
        {a.rightHip, b.rightHip},         {a.rightKnee, b.rightKnee},  {a.lean * 5, b.lean * 5},
        {a.bob * 20, b.bob * 20},         {a.crouch, b.crouch},        {a.headTilt * 3, b.headTilt * 3},
        {a.headDrop, b.headDrop},         {a.lookAside, b.lookAside},  {a.lookUp, b.lookUp},
        {a.mouthOpen, b.mouthOpen},       {a.eyesClosed, b.eyesClosed}};
    float sum = 0.0f;
    for (const auto& f : fields) sum += std::abs(f[0] - f[1]);
    return sum + (a.victory != b.victory ? 1.0f : 0.0f);
}

// Gives all three layers the same time; a layer left out keeps an empty state name.
AvatarPosture At(std::string_view base, float seconds, std::string_view arms = {}, std::string_view hands = {}) {
    AvatarPose pose;
    pose.baseState = base;
    pose.baseSeconds = seconds;
    pose.armsState = arms;
    pose.armsSeconds = seconds;
    pose.handsState = hands;
    pose.handsSeconds = seconds;
    return AvatarStateMotion::Posture(pose);
}

// Two states look different when their postures, sampled over their first seconds, differ clearly
// on average (a wave and a faster wave may meet for an instant).
float Apart(const std::string& a, const std::string& b, int layer) {
    float total = 0.0f;
    constexpr int Samples = 12;
    for (int i = 1; i <= Samples; ++i) {
        const float t = 0.25f * static_cast<float>(i);
        // Layer 0 is the base, 1 the arms and any other the hands, so the asset's layers must keep
        // that order. The arms and hands are compared with an empty base state.
        total += layer == 0   ? Distance(At(a, t), At(b, t))
                 : layer == 1 ? Distance(At("", t, a), At("", t, b))
                              : Distance(At("", t, {}, a), At("", t, {}, b));
    }
    return total / Samples;
}

// Only states next to each other in a layer are compared. The mean over 12 samples must pass 0.25,
// so their distances must total more than 3.
TEST(AvatarMotionTest, EveryAnimationIdLooksDifferentFromItsNeighbours) {
    const auto asset = AvatarAnimatorAsset::Build();
    for (std::size_t layer = 0; layer < asset->layers.size(); ++layer) {
        const auto& states = asset->layers[layer].states;
        for (std::size_t i = 1; i < states.size(); ++i) {
            const std::string& a = states[i - 1].name;
            const std::string& b = states[i].name;
            EXPECT_GT(Apart(a, b, static_cast<int>(layer)), 0.25f) << a << " and " << b << " look alike";
        }
    }
}

TEST(AvatarMotionTest, EveryStateMovesTheBodyAwayFromRestOrBreathes) {
    const auto asset = AvatarAnimatorAsset::Build();
    const AvatarPosture rest = At(AvatarAnimatorAsset::GenericStateName, 1.0f);
    for (const auto& state : asset->layers[0].states) {
        // The generic state would be at distance 0 from itself and fail; Idle1 is exempt too.
        if (state.name == AvatarAnimatorAsset::GenericStateName || state.name == "Idle1") continue;
        EXPECT_GT(Apart(state.name, AvatarAnimatorAsset::GenericStateName, 0), 0.25f) << state.name;
    }
    EXPECT_TRUE(AvatarStateMotion::Resting(AvatarPose{}));
    EXPECT_LT(Distance(rest, At(AvatarAnimatorAsset::GenericStateName, 3.0f)), 0.1f) << "the idle only breathes";
}

TEST(AvatarMotionTest, ABlendRunsFromOnePostureToTheOther) {
    const AvatarPosture wave = At("GreetingFast", 0.5f);
    const AvatarPosture cheer = At("HappyStandingHappy", 0.5f);
    EXPECT_LT(Distance(Blend(wave, cheer, 0.0f), wave), 1e-5f);
    EXPECT_LT(Distance(Blend(wave, cheer, 1.0f), cheer), 1e-5f);
    const AvatarPosture half = Blend(wave, cheer, 0.5f);
    // Holds only while both postures have the same victory flag; otherwise the flat 1 would land
    // on one side alone.
    EXPECT_NEAR(Distance(wave, half), Distance(half, cheer), 1e-3f);
}

}  // namespace
}  // namespace companion
