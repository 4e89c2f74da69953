#include "platform/engine/audio/AudioSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/Scene.h"
#include "platform/engine/audio/AudioOutputGroup.h"
#include "platform/engine/audio/AudioSink.h"
#include "tests/support/SceneHarness.h"

namespace companion {
namespace {

// Keeps every block a group plays.
class RecordingSink final : public AudioSink {
public:
    void Write(std::span<const float> interleaved, int channels, int sampleRate) override {
        // Blocks are joined end to end, so a gap or a repeat between two frames would show in the
        // list.
        samples.insert(samples.end(), interleaved.begin(), interleaved.end());
        lastChannels = channels;
        lastRate = sampleRate;
        ++blocks;
    }
    std::vector<float> samples;
    int lastChannels = 0;
    int lastRate = 0;
    int blocks = 0;
};

// A device's sink: it holds what it was given until the device has pulled it (Pull), and wants a
// lead of `lead` frames held.
class DeviceSink final : public AudioSink {
public:
    explicit DeviceSink(std::int64_t lead) : lead(lead) {}
    void Write(std::span<const float> interleaved, int, int) override {
        samples.insert(samples.end(), interleaved.begin(), interleaved.end());
        held += static_cast<std::int64_t>(interleaved.size());
    }
    std::int64_t FramesWanted(int, int) const override { return std::max<std::int64_t>(0, lead - held); }
    void DropUnplayed() override {
        samples.resize(samples.size() - static_cast<std::size_t>(held));
        held = 0;
        ++drops;
    }
    void Pull(std::int64_t frames) { held -= std::min(frames, held); }

    const std::int64_t lead;
    std::vector<float> samples;
    std::int64_t held = 0;
    int drops = 0;
};

class AudioSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        source = &scene.CreateObject("Voice").AddComponent<AudioSource>();
        source->outputAudioMixerGroup = &group;
        group.sink = &sink;
        // Runs one frame before the test body, so the source has been through the loop once when
        // Play is called.
        loop.Step();
    }
    void Frame(std::chrono::milliseconds step) {
        clock.Advance(step);
        loop.Step();
    }
    // A clip of `frames` frames at `rate` whose samples count up from 1, channel after channel.
    static std::shared_ptr<AudioClip> Counting(int frames, int channels, int rate) {
        auto clip = AudioClip::Create("counting", frames, channels, rate);
        std::vector<float> data(static_cast<std::size_t>(frames * channels));
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<float>(i + 1);
        clip->SetData(data, 0);
        return clip;
    }

    RecordingSink sink;
    DeviceSink device{30};
    AudioOutputGroup group{"Voice"};
    companion::test::SceneHarness harness;
    ManualClock& clock = harness.Clock();
    Scene& scene = harness.GetScene();
    FrameLoop& loop = harness.Loop();
    AudioSource* source = nullptr;
};

TEST_F(AudioSourceTest, PlaysForExactlyTheClipLengthOfEngineTime) {
    source->clip = Counting(100, 1, 100);  // one second
    source->Play();
    EXPECT_TRUE(source->IsPlaying()) << "sounds from the frame it was started in";
    for (int i = 0; i < 3; ++i) {
        Frame(std::chrono::milliseconds(250));
        EXPECT_TRUE(source->IsPlaying()) << i;
    }
    // At 100 samples per second the clip lasts one second; three steps of 250 ms bring it to 0.75,
    // and the fourth ends it and sets the time back to 0.
    EXPECT_DOUBLE_EQ(source->Time(), 0.75);
    Frame(std::chrono::milliseconds(250));
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(source->Time(), 0.0);

    // Game time frozen: speech goes on in real time.
    scene.GetTime().SetTimeScale(0.0);
    source->Play();
    Frame(std::chrono::milliseconds(500));
    EXPECT_DOUBLE_EQ(source->Time(), 0.5);
}

TEST_F(AudioSourceTest, StopAndLoopAndNoClip) {
    source->clip = Counting(10, 1, 100);
    source->Play();
    Frame(std::chrono::milliseconds(50));
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());

    source->loop = true;
    source->Play();
    Frame(std::chrono::milliseconds(250));
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_NEAR(source->Time(), 0.05, 1e-9) << "wrapped: 25 frames into a clip of 10";

    source->loop = false;
    source->clip = nullptr;
    // Play without a clip is allowed and starts nothing.
    source->Play();
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourceTest, SinkReceivesWhatWasPlayedScaledSilencedWhenMuted) {
    source->clip = Counting(8, 2, 4);  // two seconds of stereo
    source->volume = 0.5f;
    group.volume = 0.5f;
    source->Play();
    Frame(std::chrono::milliseconds(500));
    // Half a second at 4 frames per second is two stereo frames, the samples 1 to 4, each times
    // 0.5 * 0.5 = 0.25.
    EXPECT_EQ(sink.samples, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(sink.lastChannels, 2);
    EXPECT_EQ(sink.lastRate, 4);

    // While muted the group still sends a block of the usual size, filled with zeros, so the sink
    // stays in step with the clip.
    group.mute = true;
    Frame(std::chrono::milliseconds(500));
    EXPECT_EQ(sink.samples.size(), 8u) << "a muted group keeps the timing";
    EXPECT_EQ(std::vector<float>(sink.samples.begin() + 4, sink.samples.end()), std::vector<float>(4, 0.0f));
    EXPECT_TRUE(source->IsPlaying());

    group.mute = false;
    // Five seconds pass but only four frames are left. They give 8 more samples, the last one 16 *
    // 0.25 = 4.
    Frame(std::chrono::seconds(5));
    EXPECT_EQ(sink.samples.size(), 16u) << "never beyond the end of the clip";
    EXPECT_EQ(sink.samples.back(), 4.0f);
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourceTest, OutputDataIsWhatSoundsNow) {
    source->clip = Counting(10, 2, 10);
    // Filled with -1 to prove that the call overwrites the whole window, even when nothing plays.
    // It still returns the clip's channel count.
    std::vector<float> window(6, -1.0f);
    EXPECT_EQ(source->GetOutputData(window), 2);
    EXPECT_EQ(window, std::vector<float>(6, 0.0f)) << "nothing plays";

    source->Play();
    Frame(std::chrono::milliseconds(200));  // frames 0 and 1 have sounded
    source->GetOutputData(window);
    // The window holds three frames and ends at the play position. Only two have sounded, so the
    // frame before the start of the clip reads as silence.
    EXPECT_EQ(window, (std::vector<float>{0, 0, 1, 2, 3, 4}));
    Frame(std::chrono::milliseconds(500));
    source->GetOutputData(window);
    // After 700 ms seven frames have sounded; the last three are frames 4 to 6, samples 9 to 14.
    EXPECT_EQ(window, (std::vector<float>{9, 10, 11, 12, 13, 14}));

    std::vector<float> odd(5, -1.0f);  // two whole frames and a spare sample
    source->GetOutputData(odd);
    EXPECT_EQ(odd, (std::vector<float>{11, 12, 13, 14, 0}));
}

TEST_F(AudioSourceTest, ADeviceGetsItsLeadAtPlayAndKeepsItWhateverItsClock) {
    group.sink = &device;
    source->clip = Counting(100, 1, 100);  // one second
    source->Play();
    EXPECT_EQ(device.samples.size(), 30u) << "the lead goes out at Play, before any frame";
    EXPECT_EQ(device.samples.back(), 30.0f);

    // The device pulls at the engine's pace: what sounded is refilled.
    device.Pull(10);
    Frame(std::chrono::milliseconds(100));
    EXPECT_EQ(device.samples.size(), 40u);
    // Its clock runs fast: it pulled more than sounded, and still gets its lead back.
    device.Pull(25);
    Frame(std::chrono::milliseconds(100));
    EXPECT_EQ(device.samples.size(), 65u);
    EXPECT_EQ(device.held, 30);
    // A stalled device gets nothing ahead, and nothing is skipped for it.
    Frame(std::chrono::milliseconds(100));
    EXPECT_EQ(device.samples.size(), 65u);
    // Never past the end, which still comes by engine time; the samples are the clip's, in order.
    device.Pull(1000);
    Frame(std::chrono::milliseconds(300));
    EXPECT_EQ(device.samples.size(), 95u);
    device.Pull(1000);
    Frame(std::chrono::milliseconds(100));
    EXPECT_EQ(device.samples.size(), 100u);
    EXPECT_TRUE(source->IsPlaying());
    for (std::size_t i = 0; i < device.samples.size(); ++i) EXPECT_EQ(device.samples[i], static_cast<float>(i + 1));
    Frame(std::chrono::milliseconds(400));
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(device.drops, 0) << "a clip that ends drops nothing";
}

TEST_F(AudioSourceTest, StoppingEarlyDropsWhatWasWrittenAhead) {
    group.sink = &device;
    source->clip = Counting(100, 1, 100);
    source->Play();
    device.Pull(20);
    Frame(std::chrono::milliseconds(200));
    source->Stop();
    EXPECT_EQ(device.drops, 1);
    EXPECT_EQ(device.held, 0);
    EXPECT_FALSE(source->IsPlaying());
    // A restart drops the old clip's rest before the new one's lead goes out.
    source->Play();
    device.Pull(5);
    source->Play();
    EXPECT_EQ(device.drops, 2);
    EXPECT_EQ(device.held, 30);
    EXPECT_EQ(device.samples.back(), 30.0f);
}

TEST_F(AudioSourceTest, AStreamedClipSoundsOnAsItGrowsAndEndsOnceCompleteAndPlayed) {
    group.sink = &device;
    std::vector<float> counting(100);
    for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<float>(i + 1);
    const std::span<const float> all(counting);
    source->clip = AudioClip::CreateStreamed("streamed", all.first(20), 1, 100);
    source->Play();
    EXPECT_EQ(device.samples.size(), 20u) << "what has arrived goes out at Play, short of the lead";

    // Past the end of what has arrived it keeps sounding; what comes late follows in order.
    device.Pull(20);
    Frame(std::chrono::milliseconds(400));
    EXPECT_TRUE(source->IsPlaying());
    ASSERT_TRUE(source->clip->Append(all.subspan(20, 50)));
    Frame(std::chrono::milliseconds(100));
    EXPECT_EQ(device.samples.size(), 50u) << "half a second has sounded: the device is given that much";
    ASSERT_TRUE(source->clip->Append(all.subspan(70)));
    source->clip->EndStream();
    EXPECT_FALSE(source->clip->Append(all.first(1))) << "a complete clip takes no more";
    device.Pull(1000);
    Frame(std::chrono::milliseconds(100));
    EXPECT_EQ(device.samples.size(), 80u) << "and its lead again, now that there is audio for it";
    device.Pull(1000);
    Frame(std::chrono::milliseconds(300));
    EXPECT_EQ(device.samples.size(), 100u);
    for (std::size_t i = 0; i < device.samples.size(); ++i) EXPECT_EQ(device.samples[i], static_cast<float>(i + 1));
    // Complete, it ends by engine time like any clip: a second after its start.
    EXPECT_TRUE(source->IsPlaying());
    Frame(std::chrono::milliseconds(100));
    EXPECT_FALSE(source->IsPlaying());
}

}  // namespace
}  // namespace companion
