#include "platform/speech/recognition/VoiceActivityDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace companion {
namespace {

using Change = VoiceActivityDetector::Change;

// One 20 ms frame: a 440 Hz tone of the given peak, or silence for 0.
std::vector<std::int16_t> Frame(double peak) {
    std::vector<std::int16_t> frame(VoiceActivityDetector::FrameSamples);
    for (std::size_t i = 0; i < frame.size(); ++i) {
        frame[i] = static_cast<std::int16_t>(peak * std::sin(2.0 * 3.14159265358979 * 440.0 * i / 16000.0));
    }
    return frame;
}

// The frame at which each change came, feeding `frames` frames of one kind.
std::vector<std::pair<int, Change>> Feed(VoiceActivityDetector& vad, double peak, int frames, int& at) {
    std::vector<std::pair<int, Change>> changes;
    const auto frame = Frame(peak);
    for (int i = 0; i < frames; ++i, ++at) {
        if (const Change change = vad.Process(frame); change != Change::None) changes.emplace_back(at, change);
    }
    return changes;
}

TEST(VoiceActivityDetectorTest, SpeechStartsAfterThreeLoudFramesAndEndsAfterHalfASecondOfSilence) {
    VoiceActivityDetector vad;
    int at = 0;
    EXPECT_TRUE(Feed(vad, 0, 50, at).empty());
    const auto start = Feed(vad, 8000, 40, at);
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0], std::make_pair(50 + VoiceActivityDetector::StartFrames - 1, Change::SpeechStarted));
    EXPECT_TRUE(vad.InSpeech());
    const auto end = Feed(vad, 0, 40, at);
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0], std::make_pair(90 + VoiceActivityDetector::EndFrames - 1, Change::SpeechEnded));
    EXPECT_FALSE(vad.InSpeech());
}

TEST(VoiceActivityDetectorTest, ShortPausesAndBlipsChangeNothing) {
    VoiceActivityDetector vad;
    int at = 0;
    // Two loud frames are a click, not speech.
    EXPECT_TRUE(Feed(vad, 8000, VoiceActivityDetector::StartFrames - 1, at).empty());
    EXPECT_TRUE(Feed(vad, 0, 10, at).empty());
    ASSERT_EQ(Feed(vad, 8000, 10, at).size(), 1u);
    // A pause shorter than the end of speech keeps the utterance going.
    EXPECT_TRUE(Feed(vad, 0, VoiceActivityDetector::EndFrames - 1, at).empty());
    EXPECT_TRUE(Feed(vad, 8000, 10, at).empty());
    EXPECT_TRUE(vad.InSpeech());
}

TEST(VoiceActivityDetectorTest, QuietSoundAndAResetAreNotSpeech) {
    VoiceActivityDetector vad;
    int at = 0;
    // About -58 dB: below the absolute minimum of speech.
    EXPECT_TRUE(Feed(vad, 60, 100, at).empty());
    ASSERT_EQ(Feed(vad, 8000, 5, at).size(), 1u);
    vad.Reset();
    EXPECT_FALSE(vad.InSpeech());
    // After a reset, speech has to start again before it can end.
    EXPECT_TRUE(Feed(vad, 0, 40, at).empty());
}

}  // namespace
}  // namespace companion
