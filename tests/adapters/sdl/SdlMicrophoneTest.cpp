/*
 * Records from a file that SDL's disk driver presents as a capture device and compares the clip
 * with the known samples. The microphone is polled through GetPosition, as a frame loop would do,
 * and the position shows both progress and wrapping. An empty device name stands for the default
 * device.
 */
#include "adapters/sdl/SdlMicrophone.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/engine/audio/AudioClip.h"
#include "platform/log/Log.h"
#include "tests/adapters/sdl/DiskAudio.h"
#include "tests/support/TemporaryDirectory.h"

namespace companion::test {
namespace {

class SdlMicrophoneTest : public ::testing::Test {
protected:
    // The disk member has already set SDL's variables when this body runs, and the file must exist
    // before a recording starts. Sample i is i / 4000, so sample 1000 holds 0.25.
    SdlMicrophoneTest() {
        // A ramp, so each sample tells where it came from.
        for (int i = 0; i < 4000; ++i) ramp.push_back(static_cast<float>(i) / 4000.0f);
        DiskAudio::WriteRaw(directory.Path() / "in.raw", ramp);
    }
    // Polls the device as the frame loop does, until the position reaches `frames` or it stops.
    int WaitFor(SdlMicrophone& microphone, int frames) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int position = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            position = microphone.GetPosition("");
            // A plain recording that reaches its end never arrives at a larger target, so the stop
            // must end the loop too.
            if (position >= frames || !microphone.IsRecording("")) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return position;
    }

    TemporaryDirectory directory;
    std::vector<float> ramp;
    // Declared after directory because its paths come from it.
    DiskAudio disk{directory.Path() / "in.raw", directory.Path() / "out.raw"};
};

TEST_F(SdlMicrophoneTest, RecordsWhatTheCaptureDeviceDeliversIntoTheClip) {
    SdlMicrophone microphone;
    ASSERT_EQ(microphone.DeviceCount(), 1);
    ASSERT_EQ(microphone.Devices().size(), 1u);
    // One second at 16000 Hz gives the clip 16000 frames, far more than the 4000 in the file, so
    // nothing wraps in this test.
    auto clip = microphone.Start("", true, 1, 16000);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Frequency(), 16000);
    EXPECT_EQ(clip->Samples(), 16000);
    EXPECT_TRUE(microphone.IsRecording(""));
    // The default device answers to its real name as well as to the empty one.
    EXPECT_TRUE(microphone.IsRecording(microphone.Devices().front()));
    const int position = WaitFor(microphone, 3000);
    ASSERT_GE(position, 3000);
    // Stays within the 4000 samples of the ramp; what the device delivers after those is not
    // checked.
    const auto recorded = Microphone::RecordedSamples(*clip, 0, 3000);
    for (int i = 0; i < 3000; i += 500)
        EXPECT_FLOAT_EQ(recorded[static_cast<std::size_t>(i)], ramp[static_cast<std::size_t>(i)]) << i;
    microphone.End("");
    EXPECT_FALSE(microphone.IsRecording(""));
    EXPECT_EQ(microphone.GetPosition(""), 0);
}

TEST_F(SdlMicrophoneTest, LoopingWrapsAndAPlainRecordingStopsAtTheEnd) {
    SdlMicrophone microphone;
    auto looping = microphone.Start("", true, 1, 2000);  // 2000 frames; the file holds 4000
    ASSERT_NE(looping, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int last = 0;
    bool wrapped = false;
    while (!wrapped && std::chrono::steady_clock::now() < deadline) {
        const int position = microphone.GetPosition("");
        // A position only falls when writing returns to the front of the clip, for example from
        // 1900 to 100. It is compared before last is updated.
        wrapped = position < last;
        last = position;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(wrapped);
    EXPECT_TRUE(microphone.IsRecording(""));
    // The wrapped part holds the second half of the file.
    EXPECT_FLOAT_EQ(looping->Data()[0], ramp[2000]);

    // Starts while the looping recording is still running. The new one reads the file from its
    // beginning again, which is why frame 1999 must equal ramp[1999].
    auto plain = microphone.Start("", false, 1, 2000);
    ASSERT_NE(plain, nullptr);
    // The target lies beyond any position in a clip of 2000 frames, so the wait ends when the
    // recording stops by itself or the deadline passes.
    WaitFor(microphone, 1 << 30);
    EXPECT_FALSE(microphone.IsRecording(""));
    EXPECT_FLOAT_EQ(plain->Data()[1999], ramp[1999]);
}

TEST_F(SdlMicrophoneTest, RefusesUnknownDevicesAndBadLengths) {
    SdlMicrophone microphone;
    LogCapture log;
    // A refusal is a null clip, not an exception: first an unknown name, then a length of zero,
    // then a negative frequency.
    EXPECT_EQ(microphone.Start("no such microphone", true, 1, 16000), nullptr);
    EXPECT_EQ(microphone.Start("", true, 0, 16000), nullptr);
    EXPECT_EQ(microphone.Start("", true, 1, -5), nullptr);
    EXPECT_FALSE(microphone.IsRecording(""));
    EXPECT_EQ(microphone.GetPosition("no such microphone"), 0);
    microphone.End("no such microphone");      // nothing to end
    EXPECT_EQ(log.ConsoleLines().size(), 3u);  // each refusal says why
}

// A plain TEST, because the fixture would select the disk driver.
TEST(SdlMicrophoneWithoutAudioTest, NoDriverMeansNoDevicesAndNoCrash) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    {
        // The inner scope destroys the microphone while the variable is still set; it is cleared
        // afterwards so later tests do not inherit it.
        LogCapture log;
        SdlMicrophone microphone;
        EXPECT_EQ(microphone.DeviceCount(), 0);
        EXPECT_TRUE(microphone.Devices().empty());
        EXPECT_EQ(microphone.Start("", true, 1, 16000), nullptr);
    }
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace companion::test
