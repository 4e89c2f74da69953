/*
 * Plays blocks through SDL's disk driver into a file, and checks their order, the amount of audio
 * the sink asks for and its behaviour without a driver. The driver is chosen through environment
 * variables of the whole process, so each test sets them before it makes the sink and clears them
 * after the sink is gone.
 */
#include "adapters/sdl/SdlAudioSink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/log/Log.h"
#include "tests/adapters/sdl/DiskAudio.h"
#include "tests/support/TemporaryDirectory.h"

namespace companion::test {
namespace {

TEST(SdlAudioSinkTest, PlaysTheBlocksInOrderOnThePlaybackDevice) {
    TemporaryDirectory directory;
    const auto out = directory.Path() / "out.raw";
    {
        // The inner scope destroys the sink before the driver settings, and both before the file
        // is read below.
        DiskAudio disk(directory.Path() / "in.raw", out);
        SdlAudioSink sink;
        std::vector<float> first(2048, 0.25f), second(2048, -0.5f);
        // Both blocks are written before the device is opened, so the sink has to hold them until
        // then.
        sink.Write(first, 1, 22050);
        sink.Write(second, 1, 22050);
        ASSERT_TRUE(sink.Open());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (sink.QueuedSeconds() > 0.0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(sink.QueuedSeconds(), 0.0);
    }
    const auto played = DiskAudio::ReadRaw(out);
    // The blocks follow each other; silence (SDL's filler) may come after them.
    auto start = std::find(played.begin(), played.end(), 0.25f);
    ASSERT_NE(start, played.end());
    // Checked first because the ranges below read 4096 samples from start.
    ASSERT_GE(played.end() - start, 4096);
    // 0.25 and -0.5 are exact as floats, so plain equality works and a change of volume would
    // show.
    EXPECT_TRUE(std::all_of(start, start + 2048, [](float s) { return s == 0.25f; }));
    EXPECT_TRUE(std::all_of(start + 2048, start + 4096, [](float s) { return s == -0.5f; }));
}

TEST(SdlAudioSinkTest, AsksForAPeriodAndTheFrameGapAheadOfWhatItHoldsAndDropsItOnRequest) {
    TemporaryDirectory directory;
    DiskAudio disk(directory.Path() / "in.raw", directory.Path() / "out.raw");
    // A device that pulls slowly, so what was queued is still there when the test looks.
    DiskAudio::SetPeriodDelay(1000);
    SdlAudioSink sink(256);
    // One period of 256 frames plus a tenth of a second, 2205 frames: 2461 in all.
    const std::int64_t lead = 256 + 22050 / 10;
    EXPECT_EQ(sink.FramesWanted(1, 22050), lead) << "nothing held yet";
    sink.Write(std::vector<float>(static_cast<std::size_t>(lead), 0.25f), 1, 22050);
    ASSERT_TRUE(sink.Open());
    // The device may have taken its first period at once.
    EXPECT_LE(sink.FramesWanted(1, 22050), 256);
    // With one period taken, 2205 frames remain, which is 0.1 seconds.
    EXPECT_GE(sink.QueuedSeconds(), static_cast<double>(lead - 256) / 22050);
    // The amount is in frames, so two channels give the same number as one.
    EXPECT_EQ(sink.FramesWanted(2, 22050), lead) << "another format opens the device anew";
    sink.DropUnplayed();
    EXPECT_EQ(sink.QueuedSeconds(), 0.0);
    EXPECT_EQ(sink.FramesWanted(1, 22050), lead);
}

TEST(SdlAudioSinkTest, WithoutAudioBlocksGoNowhereAndNothingFails) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    {
        LogCapture log;
        SdlAudioSink sink;
        std::vector<float> block(512, 0.1f);
        sink.Write(block, 1, 16000);
        EXPECT_FALSE(sink.Open());
        // Zero and not the usual lead, so a caller that fills up to this number produces nothing.
        EXPECT_EQ(sink.FramesWanted(1, 16000), 0) << "no device to keep ahead of";
        EXPECT_EQ(sink.QueuedSeconds(), 0.0);
    }
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace companion::test
