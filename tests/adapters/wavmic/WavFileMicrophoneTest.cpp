/*
 * Plays generated WAV files through WavFileMicrophone while a manual clock drives the frame loop,
 * so recorded positions and samples can be worked out exactly. Each test writes its file into a
 * temporary directory, starts a recording against the scene's time, advances the clock by a chosen
 * amount, and then compares the position and the clip's data with the file. The cases cover
 * silence after the file, looping, restarting, resampling with mix-down, and refused input.
 */
#include "adapters/wavmic/WavFileMicrophone.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/Scene.h"
#include "platform/log/Log.h"
#include "tests/support/TemporaryDirectory.h"

namespace companion {
namespace {

// Writes interleaved 16-bit samples as a WAV file with libsndfile.
void WriteWav(const std::filesystem::path& path, const std::vector<std::int16_t>& samples, int rate, int channels) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // A fatal assertion returns from this helper only, which is why it has to be a void function;
    // the calling test carries on.
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    // The count is in single samples, not frames, so a stereo vector passes its whole size: 22050
    // frames are 44100 samples.
    ASSERT_EQ(sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size())),
              static_cast<sf_count_t>(samples.size()));
    sf_close(file);
}

class WavFileMicrophoneTest : public ::testing::Test {
protected:
    // Runs one frame before the test body, so the first Advance is never the loop's first frame.
    WavFileMicrophoneTest() { loop.Step(); }

    void Advance(double seconds) {
        // Adding 0.5 rounds to the nearest nanosecond instead of truncating, which keeps 0.05 s at
        // 50,000,000 ns. This holds for non-negative times only.
        clock.Advance(std::chrono::nanoseconds(static_cast<std::int64_t>(seconds * 1e9 + 0.5)));
        loop.Step();
    }
    // 0.1 s at 16 kHz: sample i is i × 10, so every frame can be told from the others.
    std::filesystem::path Ramp() {
        // The largest value is 1599 × 10 = 15990, which fits in 16 bits.
        std::vector<std::int16_t> samples(1600);
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i * 10);
        const auto path = directory.Path() / "ramp.wav";
        WriteWav(path, samples, 16000, 1);
        return path;
    }
    // Scales 16-bit values to floats, so frame 800 is 8000 / 32768, about 0.244. From frame 1600
    // on the file is over and silence is expected.
    static float RampSample(int frame) { return frame < 1600 ? static_cast<float>(frame * 10) / 32768.0f : 0.0f; }

    LogCapture log;
    TemporaryDirectory directory;
    ManualClock clock;
    Scene scene;
    // Built from the scene and the clock, so it must be declared after both.
    FrameLoop loop{scene, clock};
};

TEST_F(WavFileMicrophoneTest, RecordsTheFileInEngineTimeAndThenSilence) {
    WavFileMicrophone microphone(Ramp(), scene.GetTime());
    EXPECT_EQ(microphone.Devices(), std::vector<std::string>{"WAV file"});
    EXPECT_EQ(microphone.DeviceCount(), 1);
    EXPECT_EQ(microphone.GetDeviceCaps(""), (MicrophoneCapabilities{0, 0}));

    const auto clip = microphone.Start("WAV file", true, 2, 16000);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Samples(), 32000);
    EXPECT_EQ(clip->Channels(), 1);
    EXPECT_EQ(clip->Frequency(), 16000);
    EXPECT_TRUE(microphone.IsRecording("WAV file"));
    EXPECT_EQ(microphone.GetPosition("WAV file"), 0);

    Advance(0.05);
    ASSERT_EQ(microphone.GetPosition("WAV file"), 800);
    // The total is now 0.25 s, or 4000 frames at 16 kHz. The file supplies the first 1600 and the
    // other 2400 are zeros.
    Advance(0.2);
    ASSERT_EQ(microphone.GetPosition(""), 4000);
    const auto data = clip->Data();
    for (int frame = 0; frame < 4000; ++frame) ASSERT_FLOAT_EQ(data[frame], RampSample(frame)) << frame;
    // Nothing beyond the position has been recorded yet.
    for (int frame = 4000; frame < 4100; ++frame) ASSERT_EQ(data[frame], 0.0f);
}

TEST_F(WavFileMicrophoneTest, LoopingRecordingWrapsAndAPlainOneStopsAtTheEndOfItsClip) {
    const auto file = Ramp();
    WavFileMicrophone looping(file, scene.GetTime());
    const auto clip = looping.Start("", true, 1, 16000);
    Advance(0.05);
    looping.GetPosition("");
    Advance(1.2);
    // 1.25 s is 20000 frames; taking off one clip of 16000 leaves 4000.
    EXPECT_EQ(looping.GetPosition(""), 4000) << "1.25 s into a 1 s clip";
    EXPECT_TRUE(looping.IsRecording(""));
    // The second pass over the clip's start is the silence after the file.
    for (int frame = 0; frame < 4000; ++frame) ASSERT_EQ(clip->Data()[frame], 0.0f) << frame;

    WavFileMicrophone plain(file, scene.GetTime());
    const auto plainClip = plain.Start("", false, 1, 16000);
    // The clock passes the end of the 1 s clip. Without looping the recording ends and its
    // position returns to 0, but the samples already in the clip stay.
    Advance(1.5);
    EXPECT_EQ(plain.GetPosition(""), 0);
    EXPECT_FALSE(plain.IsRecording(""));
    EXPECT_FLOAT_EQ(plainClip->Data()[1000], RampSample(1000));
    EXPECT_EQ(plainClip->Data()[15999], 0.0f);
}

TEST_F(WavFileMicrophoneTest, EachStartHearsTheFileFromItsBeginningAndEndStops) {
    WavFileMicrophone microphone(Ramp(), scene.GetTime());
    microphone.Start("", true, 1, 16000);
    Advance(0.5);
    EXPECT_EQ(microphone.GetPosition(""), 8000);
    // The recording was started under the empty name and is ended by the device's full name; both
    // mean the same device.
    microphone.End("WAV file");
    EXPECT_FALSE(microphone.IsRecording(""));
    EXPECT_EQ(microphone.GetPosition(""), 0);

    const auto again = microphone.Start("", true, 1, 16000);
    Advance(0.01);
    EXPECT_EQ(microphone.GetPosition(""), 160);
    // The ramp's own sample 100 proves that the file began again. Had it carried on from frame
    // 8000, there would be silence here.
    EXPECT_FLOAT_EQ(again->Data()[100], RampSample(100));
}

TEST_F(WavFileMicrophoneTest, ResamplesToTheRecordingsRateAndMixesChannelsDown) {
    // One second of a 441 Hz tone at 22050 Hz, the same on both channels but for a constant offset
    // that the mix-down averages away.
    constexpr int kRate = 22050;
    std::vector<std::int16_t> stereo(2 * kRate);
    for (int i = 0; i < kRate; ++i) {
        const double tone = 0.5 * std::sin(2.0 * std::numbers::pi * 441.0 * i / kRate);
        // The loudest value is 0.75 × 32767, about 24575, so the offset does not clip the tone.
        stereo[2 * i] = static_cast<std::int16_t>(std::lround((tone + 0.25) * 32767));
        stereo[2 * i + 1] = static_cast<std::int16_t>(std::lround((tone - 0.25) * 32767));
    }
    const auto path = directory.Path() / "tone.wav";
    WriteWav(path, stereo, kRate, 2);

    WavFileMicrophone microphone(path, scene.GetTime());
    EXPECT_EQ(microphone.FileSampleRate(), kRate);
    EXPECT_EQ(microphone.FileFrames(), kRate);
    const auto clip = microphone.Start("", true, 2, 16000);
    Advance(1.5);
    ASSERT_EQ(microphone.GetPosition(""), 24000);
    const auto data = clip->Data();
    int crossings = 0;
    double energy = 0;
    // Leaves out 200 frames at each end of the 16000 that carry the tone, so the edges of the
    // resampled signal do not count. That leaves 15600 frames.
    for (int frame = 200; frame < 15800; ++frame) {
        if ((data[frame - 1] < 0.0f) != (data[frame] < 0.0f)) ++crossings;
        energy += static_cast<double>(data[frame]) * data[frame];
    }
    // 441 Hz keeps its pitch (two crossings a period) and its level (0.5 peak, no offset left).
    EXPECT_NEAR(crossings, 2 * 441 * 15600 / 16000, 4);
    // A sine of peak 0.5 has an RMS of about 0.354. With the 0.25 offset still in it the result
    // would be about 0.433, far outside the tolerance.
    EXPECT_NEAR(std::sqrt(energy / 15600), 0.5 / std::numbers::sqrt2, 0.01);
    // And its length: silence after one second.
    for (int frame = 16100; frame < 24000; ++frame) ASSERT_NEAR(data[frame], 0.0f, 1e-6f) << frame;
}

TEST_F(WavFileMicrophoneTest, RefusesWhatItCannotRecord) {
    const auto file = Ramp();
    WavFileMicrophone microphone(file, scene.GetTime());
    EXPECT_EQ(microphone.Start("Another microphone", true, 1, 16000), nullptr);
    EXPECT_EQ(microphone.Start("", true, 0, 16000), nullptr);
    EXPECT_EQ(microphone.Start("", true, 1, 0), nullptr);
    // 100000 s at 48000 Hz is 4.8 billion frames, more than a 32-bit int can count.
    EXPECT_EQ(microphone.Start("", true, 100000, 48000), nullptr);
    // Each of the four refused starts returns null and logs exactly one error; none of them
    // throws.
    EXPECT_EQ(log.ConsoleLines(LogLevel::Error).size(), 4u);
    EXPECT_FALSE(microphone.IsRecording(""));
    EXPECT_FALSE(microphone.IsRecording("Another microphone"));

    const auto notAudio = directory.Path() / "notes.wav";
    { std::ofstream(notAudio) << "not a wav file"; }
    // Caught by hand rather than with EXPECT_THROW because the message must be read: it has to
    // name the offending file.
    try {
        WavFileMicrophone broken(notAudio, scene.GetTime());
        ADD_FAILURE() << "no error for a file that is not audio";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(notAudio.string()), std::string::npos) << error.what();
    }
    EXPECT_THROW(WavFileMicrophone(directory.Path() / "missing.wav", scene.GetTime()), std::runtime_error);
}

}  // namespace
}  // namespace companion
