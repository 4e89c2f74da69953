/*
 * Checks how FliteVoiceMap turns a neural voice name and a speaking style into a Flite voice and
 * its prosody. The tests share one constant map and only read it, so their order doesn't matter.
 * Style effects are compared with Chat rather than with fixed numbers, so the size of a shift may
 * be tuned without breaking them.
 */
#include "adapters/flite/FliteVoiceMap.h"

#include <gtest/gtest.h>

namespace companion {
namespace {

// The first entry also answers for names the map lacks: en-US-NobodyNeural gets cmu_us_slt with
// 172 and 1.0, so reordering the entries changes what the first test expects.
const FliteVoiceMap Map({{"en-US-AvaNeural", {"cmu_us_slt", 172.0f, 1.0f}},
                         {"en-US-EmmaNeural", {"cmu_us_slt", 205.0f, 0.92f}},
                         {"en-US-AndrewNeural", {"cmu_us_rms", 0.0f, 1.0f}}});

TEST(FliteVoiceMapTest, NeuralNamesFindTheirVoiceAndOthersTheFirst) {
    EXPECT_EQ(Map.VoiceFor("en-US-EmmaNeural"), (FliteVoice{"cmu_us_slt", 205.0f, 0.92f}));
    EXPECT_EQ(Map.VoiceFor("EN-us-andrewneural").voice, "cmu_us_rms");
    EXPECT_EQ(Map.VoiceFor("en-US-NobodyNeural"), (FliteVoice{"cmu_us_slt", 172.0f, 1.0f}));
    EXPECT_EQ(FliteVoiceMap({}).VoiceFor("en-US-AvaNeural"), FliteVoice{});
}

TEST(FliteVoiceMapTest, StylesMovePitchAndPaceAroundTheAvatarsOwn) {
    const FliteProsody chat = Map.ProsodyFor("en-US-EmmaNeural", "Chat");
    EXPECT_FLOAT_EQ(chat.pitchHz, 205.0f);
    EXPECT_FLOAT_EQ(chat.stretch, 0.92f);
    EXPECT_EQ(Map.ProsodyFor("en-US-EmmaNeural", "chat"), chat) << "styles are matched without regard to case";
    EXPECT_EQ(Map.ProsodyFor("en-US-EmmaNeural", "NoSuchStyle"), chat) << "an unknown style speaks as Chat";

    const FliteProsody excited = Map.ProsodyFor("en-US-EmmaNeural", "Excited");
    EXPECT_GT(excited.pitchHz, chat.pitchHz);
    EXPECT_GT(excited.pitchSpreadHz, chat.pitchSpreadHz);
    EXPECT_LT(excited.stretch, chat.stretch) << "excited speech is faster";
    const FliteProsody sad = Map.ProsodyFor("en-US-EmmaNeural", "Sad");
    EXPECT_LT(sad.pitchHz, chat.pitchHz);
    EXPECT_LT(sad.pitchSpreadHz, chat.pitchSpreadHz);
    EXPECT_GT(sad.stretch, chat.stretch) << "sad speech is slower";
}

TEST(FliteVoiceMapTest, AVoiceWithoutAPitchTargetVariesOnlyItsPace) {
    const FliteProsody chat = Map.ProsodyFor("en-US-AndrewNeural", "Chat");
    const FliteProsody sad = Map.ProsodyFor("en-US-AndrewNeural", "Sad");
    // A pitch of 0 must stay exactly 0 under each style; only the stretch may tell Sad from Chat
    // here.
    EXPECT_EQ(chat.pitchHz, 0.0f);
    EXPECT_EQ(sad.pitchHz, 0.0f);
    EXPECT_GT(sad.stretch, chat.stretch);
}

}  // namespace
}  // namespace companion
