/*
 * Checks how LipSync turns the sound of an AudioSource into a mouth opening. In a frame that is
 * due for analysis it hands the samples sounding now to the analyzer, keeps the returned level,
 * and maps it from the range between minimum and maximum to an opening from 0 to 1. The clock is
 * moved by hand, so each test knows which clip frames are in the window.
 */
#include "platform/engine/audio/LipSync.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/Scene.h"
#include "platform/engine/audio/AudioSource.h"
#include "tests/support/SceneHarness.h"

namespace companion {
namespace {

class LipSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        SceneObject& avatar = scene.CreateObject("Avatar");
        voice = &avatar.AddComponent<AudioSource>();
        lipSync = &avatar.AddComponent<LipSync>();
        lipSync->audioSource = voice;
        // The window is two clip frames. With levels from 0.1 to 0.5, a level of 0.2 opens the
        // mouth by (0.2 - 0.1) / 0.4 = 0.25.
        lipSync->sampleFrames = 2;
        lipSync->minimumLevel = 0.1f;
        lipSync->maximumLevel = 0.5f;
        loop.Step();
    }
    void Frame(std::chrono::milliseconds step = std::chrono::milliseconds(100)) {
        clock.Advance(step);
        loop.Step();
    }

    companion::test::SceneHarness harness;
    ManualClock& clock = harness.Clock();
    Scene& scene = harness.GetScene();
    FrameLoop& loop = harness.Loop();
    AudioSource* voice = nullptr;
    LipSync* lipSync = nullptr;
};

TEST_F(LipSyncTest, CallbackGetsTheSoundingSamplesAndItsLevelOpensTheMouth) {
    auto clip = AudioClip::Create("voice", 10, 2, 10);
    // Stereo with a silent right channel, so the peaks are all on the left. At 10 frames per
    // second, a step of 200 ms plays exactly one window.
    clip->SetData(std::vector<float>{0.0f, 0.0f, 0.2f, 0.0f, 0.3f, 0.0f, 0.9f, 0.0f, -1.0f, 0.0f,
                                     0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,  0.0f},
                  0);
    voice->clip = clip;
    std::vector<std::pair<int, std::vector<float>>> calls;
    lipSync->audioAnalyzer = [&](int channels, std::span<const float> data) {
        calls.emplace_back(channels, std::vector<float>(data.begin(), data.end()));
        // Hands on to the default analyzer, so the test records the input without changing the
        // resulting level.
        return LipSync::DefaultAnalyzer(channels, data);
    };
    voice->Play();

    struct Step {
        float level;
        float opening;
    };
    const std::vector<Step> expected = {
        {0.2f, 0.25f},  // frames 0 and 1
        {0.9f, 1.0f},   // frames 2 and 3: 0.9 is above the maximum
        {1.0f, 1.0f},   // frames 4 and 5: a negative peak counts by its size
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        Frame(std::chrono::milliseconds(200));
        EXPECT_FLOAT_EQ(lipSync->Level(), expected[i].level) << i;
        EXPECT_FLOAT_EQ(lipSync->MouthOpening(), expected[i].opening) << i;
    }
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].first, 2);
    EXPECT_EQ(calls[0].second, (std::vector<float>{0.0f, 0.0f, 0.2f, 0.0f}));

    voice->Stop();
    Frame();
    EXPECT_EQ(lipSync->MouthOpening(), 0.0f) << "silence closes the mouth";
}

TEST_F(LipSyncTest, AnalysisIntervalHoldsTheOpeningBetweenAnalyses) {
    int calls = 0;
    // After the analysis at 0.1 the next is due at 0.35 and happens in the frame at 0.4; the one
    // after that would be due at 0.65, past the last frame.
    lipSync->analysisInterval = 0.25;
    // Returns its own call count over ten, so the level tells which analysis is being held. The
    // voice is not playing here, yet the analyzer is still asked.
    lipSync->audioAnalyzer = [&](int, std::span<const float>) { return static_cast<float>(++calls) / 10.0f; };
    for (int i = 0; i < 6; ++i) Frame();  // 0.1 s frames: analyses at 0.1 and 0.4 s of game time
    EXPECT_EQ(calls, 2);
    EXPECT_FLOAT_EQ(lipSync->Level(), 0.2f);
}

}  // namespace
}  // namespace companion
