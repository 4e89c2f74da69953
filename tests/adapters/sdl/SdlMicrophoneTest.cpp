#include "adapters/sdl/SdlMicrophone.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/engine/audio/AudioClip.h"
#include "platform/log/Log.h"
#include "platform/speech/recognition/PushAudioInputStream.h"
#include "speech/SpeechToText.h"
#include "tests/adapters/sdl/DiskAudio.h"
#include "tests/doubles/recognition/FakeMicrophonePermission.h"
#include "tests/doubles/recognition/FakeSpeechRecognizerFactory.h"
#include "tests/speech/RecognitionScene.h"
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

// The speaker talks into a pipe that SDL's disk driver reads as the sound card: a period reaches
// the microphone once the speaker has said all of it, as on a real card. The question ends in the
// middle of a period, and the button comes up right then, while the driver still waits before
// its next read: the release must wait for that period and hand its last 50 ms to the recognizer.
TEST_F(SdlMicrophoneTest, TheLast50MillisecondsBeforeTheReleaseReachTheRecognizer) {
    const auto pipe = directory.Path() / "speaker.fifo";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Open for both, so that neither side's open waits for the other.
    const int speaker = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(speaker, 0);
    setenv("SDL_DISKAUDIOFILEIN", pipe.c_str(), 1);
    DiskAudio::SetPeriodDelay(50);
    const auto say = [&](const std::vector<float>& samples) {
        const auto bytes = static_cast<ssize_t>(samples.size() * sizeof(float));
        ASSERT_EQ(::write(speaker, samples.data(), static_cast<std::size_t>(bytes)), bytes);
    };

    FakeSpeechRecognizerFactory recognizers;
    FakeMicrophonePermission permission;
    permission.SetGranted(true);
    SdlMicrophone microphone;
    {
        test::RecognitionScene world(recognizers, microphone, permission);
        world.DeliverConfiguration();
        world.SetProfile("English");
        world.buttonPressed = true;
        world.speechToText->StartSpeechRecognitionAsync().Forget();
        ASSERT_TRUE(recognizers.WaitIdle());
        const auto recognizer = recognizers.Latest();
        ASSERT_NE(recognizer, nullptr);
        ASSERT_TRUE(microphone.IsRecording(""));
        ASSERT_TRUE(recognizer->RaiseSpeechStartDetected());

        constexpr int kPeriod = SdlMicrophone::CapturePeriodFrames;
        constexpr int kQuestion = 11 * 256 + 132;  // ends inside a period of 256 and of 1024 frames
        constexpr int kLast50ms = 800;             // at 16 kHz
        std::vector<float> question;
        for (int i = 0; i < kQuestion; ++i) question.push_back(static_cast<float>(i + 1) / 4096.0f);
        say(question);
        // Every whole period of the question has reached the recognizer; the rest is on the card.
        const std::size_t wholePeriods = static_cast<std::size_t>(kQuestion / kPeriod * kPeriod);
        ASSERT_TRUE(world.harness.RunUntilRealTime(
            [&] { return recognizer->Stream()->BufferedBytes() >= wholePeriods * 2; }, std::chrono::seconds(10)));
        ASSERT_EQ(recognizer->Stream()->BufferedBytes(), wholePeriods * 2);
        // The speaker goes on (breath, the click of the key); the button comes up.
        say(std::vector<float>(2048, -0.5f));
        world.buttonPressed = false;
        world.speechToText->StopContinuousRecognitionAtCompletedSentece();
        ASSERT_TRUE(recognizers.WaitIdle());
        EXPECT_EQ(recognizer->StopCount(), 1u);

        std::vector<std::uint8_t> heard(recognizer->Stream()->BufferedBytes());
        heard.resize(recognizer->Stream()->ReadAvailable(heard));
        ASSERT_GE(heard.size(), question.size() * 2) << "the end of the question is missing";
        const auto expected = SpeechToText::ConvertAudioClipDataToInt16ByteArray(question);
        const auto tail = static_cast<std::ptrdiff_t>((kQuestion - kLast50ms) * 2);
        EXPECT_TRUE(std::equal(expected.begin() + tail, expected.end(), heard.begin() + tail));
        // At most the period of the release follows it.
        EXPECT_LE(heard.size(), (question.size() + static_cast<std::size_t>(kPeriod)) * 2);
    }
    ::close(speaker);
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
