/*
 * Checks that a clip refuses impossible sizes, counts its length in frames rather than samples,
 * and copies data from a frame offset.
 */
#include "platform/engine/audio/AudioClip.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace companion {
namespace {

TEST(AudioClipTest, CreateRefusesImpossibleClips) {
    EXPECT_THROW(AudioClip::Create("x", -1, 1, 8000), std::invalid_argument);
    EXPECT_THROW(AudioClip::Create("x", 10, 0, 8000), std::invalid_argument);
    EXPECT_THROW(AudioClip::Create("x", 10, 1, 0), std::invalid_argument);
    // Sizes are per channel: 66150 frames at 22050 per second last 3 seconds, and stereo doubles
    // the samples.
    const auto clip = AudioClip::Create("wav", 22050 * 3, 2, 22050);
    EXPECT_EQ(clip->Name(), "wav");
    EXPECT_DOUBLE_EQ(clip->Length(), 3.0);
    EXPECT_EQ(clip->Data().size(), 22050u * 3u * 2u);
}

TEST(AudioClipTest, SetDataCopiesFromAFrameAndLeavesOutWhatDoesNotFit) {
    const auto clip = AudioClip::Create("x", 3, 2, 10);
    // Offset 1 skips one stereo frame, two samples. Four of the eight values fit; the rest is
    // dropped and the call still succeeds.
    EXPECT_TRUE(clip->SetData(std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}, 1));
    EXPECT_EQ(std::vector<float>(clip->Data().begin(), clip->Data().end()), (std::vector<float>{0, 0, 1, 2, 3, 4}));
    EXPECT_FALSE(clip->SetData(std::vector<float>{9}, 4));
    EXPECT_FALSE(clip->SetData(std::vector<float>{9}, -1));
}

}  // namespace
}  // namespace companion
