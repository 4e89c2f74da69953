/*
 * Checks a replacement for the lip-sync loudness measure: the highest sample of the first channel,
 * never below 0. One test calls the function directly on small interleaved buffers; the other lets
 * the component install it in a LipSync and plays a clip through the frame loop to see the result
 * arrive as the level.
 */
#include "speech/CustomAudioAnalysisPlugin.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/Scene.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/audio/LipSync.h"

namespace companion {
namespace {

TEST(CustomAudioAnalysisPluginTest, PeakOfTheFirstChannelOnlyAndNeverNegative) {
    struct Case {
        int channels;
        std::vector<float> samples;
        float peak;
    };
    // Samples are interleaved, so the first channel is every channels-th one. With 3 channels,
    // indexes 0, 3 and 6 hold 0.1, 0.4 and 0.2, giving 0.4, and the 1.0 values of the other
    // channels are passed over.
    const std::vector<Case> table = {
        {2, {0.1f, 0.9f, 0.3f, 0.2f}, 0.3f},
        {1, {-0.5f, -0.2f}, 0.0f},
        {1, {}, 0.0f},
        {1, {0.0f, 0.0f}, 0.0f},
        {1, {0.2f, 0.7f, 0.7f, -1.0f}, 0.7f},
        {3, {0.1f, 1.0f, 1.0f, 0.4f, 1.0f, 1.0f, 0.2f}, 0.4f},
        {2, {0.5f}, 0.5f},        // a buffer that ends inside a frame
        {0, {0.1f, 0.6f}, 0.6f},  // a count below 1 reads as one channel instead of never ending
    };
    for (const auto& c : table) {
        // Exact comparison is right here: the peak is one of the samples unchanged, or 0.
        EXPECT_EQ(CustomAudioAnalysisPlugin::CalcSimpleMaxPeakValue(c.channels, c.samples), c.peak)
            << c.channels << " channels, " << c.samples.size() << " samples";
    }
}

TEST(CustomAudioAnalysisPluginTest, ReplacesTheLipSyncAnalysisWhenStarted) {
    ManualClock clock;
    Scene scene;
    FrameLoop loop(scene, clock);
    SceneObject& avatar = scene.CreateObject("Avatar");
    auto& voice = avatar.AddComponent<AudioSource>();
    auto& lipSync = avatar.AddComponent<LipSync>();
    lipSync.audioSource = &voice;
    lipSync.sampleFrames = 4;
    // A range of 0 to 1 makes the level equal to the measured peak.
    lipSync.minimumLevel = 0.0f;
    lipSync.maximumLevel = 1.0f;
    avatar.AddComponent<CustomAudioAnalysisPlugin>();

    // Stereo: the left channel peaks at 0.25, the right one at 1.
    auto clip = AudioClip::Create("wav", 4, 2, 4);
    clip->SetData(std::vector<float>{0.25f, 1.0f, -0.5f, 1.0f, 0.1f, 1.0f, 0.2f, 1.0f}, 0);
    voice.clip = clip;
    // Runs before playback, so that the component has started and the analysis is replaced by the
    // time there is sound to measure.
    loop.Step();
    voice.Play();
    clock.Advance(std::chrono::milliseconds(500));  // two of the four frames have sounded
    loop.Step();

    using Callback = float (*)(int, std::span<const float>);
    // target() returns null unless the stored callable has exactly this function pointer type.
    const Callback* installed = lipSync.audioAnalyzer.target<Callback>();
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(*installed, &CustomAudioAnalysisPlugin::CalcSimpleMaxPeakValue);
    EXPECT_EQ(lipSync.Level(), 0.25f);
}

}  // namespace
}  // namespace companion
