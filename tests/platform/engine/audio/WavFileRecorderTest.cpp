/*
 * Checks the recorder against a separate WAV reader, SoX, both at the end of a live playback path
 * and alone. In the first test a manual clock steps the frame loop, the source plays its clip into
 * the group, and the group hands the blocks to the recorder as its sink. The other tests call
 * Write directly, to pin down the format rule and what is left on disk when a recorder is
 * destroyed.
 */
#include "platform/engine/audio/WavFileRecorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <vector>

#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/Scene.h"
#include "platform/engine/audio/AudioOutputGroup.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/log/Log.h"
#include "tests/speech/SoxOracle.h"

namespace companion {
namespace {

TEST(WavFileRecorderTest, HeadlessPlaybackRecordsWhatItPlaysAsSoxReadsIt) {
    test::SoxOracle sox;
    const auto path = sox.Path("played.wav");
    ManualClock clock;
    WavFileRecorder recorder(path);
    AudioOutputGroup group("Voice");
    // The group keeps a plain pointer, so the recorder is declared before it and outlives it.
    group.sink = &recorder;
    Scene scene;
    FrameLoop loop(scene, clock);
    auto& source = scene.CreateObject("Voice").AddComponent<AudioSource>();
    source.outputAudioMixerGroup = &group;

    std::vector<float> tone(1600);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.8f * std::sin(0.1f * static_cast<float>(i));
    tone[10] = 1.5f;  // beyond full scale: limited
    auto clip = AudioClip::Create("tone", 1600, 1, 8000);
    clip->SetData(tone, 0);
    source.clip = clip;
    loop.Step();
    source.Play();
    // 1600 samples at 8000 Hz last 200 ms; twelve steps of 20 ms cover 240 ms, so the source has
    // stopped by itself.
    for (int i = 0; i < 12; ++i) {
        clock.Advance(std::chrono::milliseconds(20));
        loop.Step();
        // Valid after every block, as if the app stopped here.
        if (i == 3) {
            // Four steps are 80 ms, and 8000 Hz * 0.08 s gives 640 samples.
            EXPECT_EQ(sox.ReadAsInt32(path).size(), 640u);
        }
    }
    ASSERT_FALSE(source.IsPlaying());
    EXPECT_EQ(recorder.FramesWritten(), 1600u);

    const auto read = sox.ReadAsInt32(path);
    ASSERT_EQ(read.size(), tone.size());
    for (std::size_t i = 0; i < tone.size(); ++i) {
        // SoX widens each 16-bit sample into the upper half of 32 bits, so the shift gets it back.
        // Only the upper limit matters, as the tone goes no lower than -0.8; sample 10 is expected
        // at 32767.
        const float expected = std::min(tone[i], 1.0f) * 32767.0f;
        ASSERT_NEAR(static_cast<float>(read[i] >> 16), expected, 0.5f) << i;
    }
}

TEST(WavFileRecorderTest, KeepsTheFormatOfItsFirstBlock) {
    test::SoxOracle sox;
    WavFileRecorder recorder(sox.Path("mixed.wav"));
    LogCapture log;
    recorder.Write(std::vector<float>{0.5f, 0.5f}, 1, 8000);
    recorder.Write(std::vector<float>{0.1f, 0.2f}, 2, 8000);
    // This block differs in rate, the one before in channel count. Neither adds frames, and the
    // two refusals together log one error.
    recorder.Write(std::vector<float>{0.1f}, 1, 16000);
    EXPECT_EQ(recorder.FramesWritten(), 2u);
    EXPECT_EQ(log.ConsoleLines(LogLevel::Error).size(), 1u);
    EXPECT_THROW(WavFileRecorder(sox.Path("no/such/directory/x.wav")), std::runtime_error);
}

// A greeting whose synthesis failed was never heard: its recorder goes without a file.
TEST(WavFileRecorderTest, ARecorderThatReceivedNoAudioLeavesNoFile) {
    test::SoxOracle sox;
    const auto silent = sox.Path("silent.wav");
    const auto empty = sox.Path("empty-block.wav");
    const auto heard = sox.Path("heard.wav");
    {
        // The files are checked after this scope because the destructors decide whether a file
        // stays.
        WavFileRecorder never(silent);
        EXPECT_TRUE(std::filesystem::exists(silent)) << "opened at once, so a path that cannot be written fails early";
        WavFileRecorder emptyBlock(empty);
        emptyBlock.Write(std::vector<float>{}, 1, 8000);
        WavFileRecorder spoken(heard);
        spoken.Write(std::vector<float>{0.5f, -0.5f}, 1, 8000);
    }
    EXPECT_FALSE(std::filesystem::exists(silent));
    EXPECT_FALSE(std::filesystem::exists(empty));
    EXPECT_EQ(sox.ReadAsInt32(heard).size(), 2u);
}

}  // namespace
}  // namespace companion
