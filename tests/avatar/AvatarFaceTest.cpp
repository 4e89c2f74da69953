/*
 * Runs an avatar's face through simulated frames and checks the integers it writes to its
 * Animator. The fixture tests call ShowFeeling and SpeechEnded, advance the scene, then read the
 * feeling and its weight back as animator parameters, so they cover the path the animation graph
 * depends on. The mouth test builds its own scene, in which a scripted lip sync level takes the
 * place of real audio analysis.
 */
#include "avatar/AvatarFace.h"

#include <gtest/gtest.h>

#include <vector>

#include "avatar/AvatarAnimatorAsset.h"
#include "platform/engine/animation/Animator.h"
#include "platform/engine/audio/AudioClip.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/audio/LipSync.h"
#include "tests/support/SceneHarness.h"

namespace companion {
namespace {

constexpr double Step = 0.02;

class AvatarFaceTest : public ::testing::Test {
protected:
    // The controller asset supplies the parameters the tests read, so it is assigned before the
    // face is added. One frame then runs, so each test starts from a scene that has already been
    // stepped.
    AvatarFaceTest() {
        SceneObject& avatar = harness.CreateObject("Ava");
        animator = &avatar.AddComponent<Animator>();
        animator->runtimeAnimatorController = AvatarAnimatorAsset::Build();
        face = &avatar.AddComponent<AvatarFace>();
        harness.Frame();
    }
    // Weights arrive here as whole thousandths, so 1000 means fully shown and 0 means not shown.
    int Parameter(const char* name) const { return animator->GetInteger(name); }

    test::SceneHarness harness;
    Animator* animator = nullptr;
    AvatarFace* face = nullptr;
};

TEST_F(AvatarFaceTest, AFeelingBlendsInHoldsWhileSpeakingAndBlendsOutAMomentAfter) {
    face->ShowFeeling(ResponseFeeling::Happy);
    EXPECT_EQ(Parameter(AvatarAnimatorAsset::FaceFeelingParameter), static_cast<int>(ResponseFeeling::Happy));
    // In over a fraction of a second, never by a jump.
    std::vector<int> weights;
    // 25 frames of 0.02 s make half a second, which has to be enough for the whole blend.
    for (int i = 0; i < 25; ++i) {
        harness.Frame(Step);
        weights.push_back(Parameter(AvatarAnimatorAsset::FaceWeightParameter));
    }
    for (std::size_t i = 1; i < weights.size(); ++i) {
        EXPECT_GE(weights[i], weights[i - 1]);
        // A linear blend gains at most 1000 * Step / BlendSeconds per frame, and the extra 1
        // allows for rounding to integers. A blend of 0.25 s, for example, would allow steps of
        // 81.
        EXPECT_LE(weights[i] - weights[i - 1], 1000 * Step / AvatarFace::BlendSeconds + 1) << "frame " << i;
    }
    EXPECT_GT(weights.front(), 0);
    EXPECT_EQ(weights.back(), 1000) << "fully shown within the blend time";

    harness.RunFor(10.0, Step);
    EXPECT_EQ(Parameter(AvatarAnimatorAsset::FaceWeightParameter), 1000) << "held as long as the line lasts";

    face->SpeechEnded();
    harness.RunFor(AvatarFace::HoldSeconds - 0.1, Step);
    EXPECT_EQ(Parameter(AvatarAnimatorAsset::FaceWeightParameter), 1000) << "a moment after the line";
    // The 0.1 s left of the hold plus half a blend should land near weight 500. The bounds of 300
    // and 700 leave room for whole frames not matching these times exactly.
    harness.RunFor(0.1 + AvatarFace::BlendSeconds / 2, Step);
    const int half = Parameter(AvatarAnimatorAsset::FaceWeightParameter);
    EXPECT_GT(half, 300);
    EXPECT_LT(half, 700);
    harness.RunFor(AvatarFace::BlendSeconds, Step);
    EXPECT_EQ(Parameter(AvatarAnimatorAsset::FaceWeightParameter), 0);
    EXPECT_FALSE(face->Changing());
}

TEST_F(AvatarFaceTest, ANewFeelingCrossFadesFromTheOneShown) {
    face->ShowFeeling(ResponseFeeling::Upset);
    harness.RunFor(1.0, Step);
    // The old feeling and its weight move to the "before" parameters within the call itself, so
    // they are checked before another frame runs.
    face->ShowFeeling(ResponseFeeling::Surprised);
    EXPECT_EQ(Parameter(AvatarAnimatorAsset::FaceFeelingBeforeParameter), static_cast<int>(ResponseFeeling::Upset));
    EXPECT_EQ(Parameter(AvatarAnimatorAsset::FaceWeightBeforeParameter), 1000);
    harness.RunFor(AvatarFace::BlendSeconds / 2, Step);
    const int before = Parameter(AvatarAnimatorAsset::FaceWeightBeforeParameter);
    const int now = Parameter(AvatarAnimatorAsset::FaceWeightParameter);
    EXPECT_NEAR(before + now, 1000, 60) << "one fades as the other comes";
    harness.RunFor(AvatarFace::BlendSeconds, Step);
    EXPECT_EQ(Parameter(AvatarAnimatorAsset::FaceFeelingParameter), static_cast<int>(ResponseFeeling::Surprised));
    EXPECT_EQ(Parameter(AvatarAnimatorAsset::FaceWeightParameter), 1000);
    EXPECT_EQ(Parameter(AvatarAnimatorAsset::FaceWeightBeforeParameter), 0);

    // The same feeling again keeps its weight rather than starting over.
    face->ShowFeeling(ResponseFeeling::Surprised);
    // Read without a frame in between, so a restart from 0 would show up here.
    EXPECT_EQ(Parameter(AvatarAnimatorAsset::FaceWeightParameter), 1000);
}

TEST_F(AvatarFaceTest, SpeechEndingWithoutALineChangesNothing) {
    // No feeling was shown, so there is nothing to hold or blend out.
    face->SpeechEnded();
    harness.RunFor(1.0, Step);
    EXPECT_EQ(Parameter(AvatarAnimatorAsset::FaceWeightParameter), 0);
    EXPECT_FALSE(face->Changing());
}

TEST(AvatarFaceMouthTest, TheLipSyncLevelShapesTheMouth) {
    test::SceneHarness harness;
    SceneObject& avatar = harness.CreateObject("Ava");
    auto& animator = avatar.AddComponent<Animator>();
    animator.runtimeAnimatorController = AvatarAnimatorAsset::Build();
    auto& voice = avatar.AddComponent<AudioSource>();
    auto& lipSync = avatar.AddComponent<LipSync>();
    lipSync.audioSource = &voice;
    auto& face = avatar.AddComponent<AvatarFace>();
    // The voice's level, frame by frame, and the mouth it makes.
    struct Step {
        float level;
        MouthShape shape;
    };
    // The shape depends on the level before as well as the current one: 0.15 gives HalfOpen when
    // coming from Closed but Rounded when falling from Open. The small rise to 0.2 stays Rounded,
    // and passing through Closed makes 0.15 HalfOpen again.
    const std::vector<Step> steps = {
        {0.0f, MouthShape::Closed},    {0.15f, MouthShape::HalfOpen}, {0.45f, MouthShape::Open},
        {0.15f, MouthShape::Rounded},  {0.2f, MouthShape::Rounded},   {0.0f, MouthShape::Closed},
        {0.15f, MouthShape::HalfOpen},
    };
    std::size_t call = 0;
    // Captures the loop counter by reference, so each frame hears the level of its own step
    // however often the analyzer runs. The clamp keeps the index valid once the counter has passed
    // the last step.
    lipSync.audioAnalyzer = [&](int, std::span<const float>) { return steps[std::min(call, steps.size() - 1)].level; };
    auto clip = AudioClip::Create("voice", 1000, 1, 100);
    // The sample values do not affect the result, because the analyzer above ignores its input.
    clip->SetData(std::vector<float>(1000, 0.1f), 0);
    voice.clip = clip;
    harness.Frame();
    voice.Play();
    for (call = 0; call < steps.size(); ++call) {
        harness.Frame(0.05);
        EXPECT_EQ(face.Mouth(), steps[call].shape) << "step " << call;
        EXPECT_EQ(animator.GetInteger(AvatarAnimatorAsset::MouthShapeParameter), static_cast<int>(steps[call].shape))
            << "step " << call;
    }
}

}  // namespace
}  // namespace companion
