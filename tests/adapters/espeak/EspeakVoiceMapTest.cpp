/*
 * Checks three lookups that turn an avatar's voice settings into espeak terms: a voice name or
 * fallback language into a voice, a style into prosody, and a voice with its variant into the
 * final voice string. Each call is compared with a fixed table or with the prosody of Chat, and
 * the tests share no state, so they can run in any order.
 */
#include "adapters/espeak/EspeakVoiceMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace companion {
namespace {

TEST(EspeakVoiceMapTest, VoiceNamesAndLanguagesMapToEspeakVoicesByLocale) {
    struct Case {
        const char* voice;
        const char* fallback;
        const char* expected;
    };
    // Of the regions here only those of English show in the result, and en-AU falls back to en-us.
    // Two empty strings also give en-us, but a malformed language part gives an empty string: "e1"
    // holds a digit, "english" is too long.
    const std::vector<Case> table = {
        {"ro-RO-AlinaNeural", "", "ro"},
        {"es-ES-LaiaNeural", "", "es"},
        {"en-US-AvaNeural", "", "en-us"},
        {"en-GB-SoniaNeural", "", "en-gb"},
        {"EN-au-NatashaNeural", "", "en-us"},
        {"fr-FR-DeniseNeural", "", "fr"},
        {"", "ro-RO", "ro"},
        {"", "en-us", "en-us"},
        {"", "", "en-us"},
        {"../x-Neural", "", ""},
        {"e1-US-Neural", "", ""},
        {"english-US-Neural", "", ""},
    };
    for (const auto& c : table) {
        EXPECT_EQ(EspeakVoiceMap::VoiceFor(c.voice, c.fallback), c.expected) << c.voice << " / " << c.fallback;
    }
}

TEST(EspeakVoiceMapTest, StylesMapToProsodyWithoutRegardToCase) {
    const EspeakProsody chat = EspeakVoiceMap::ProsodyFor("Chat");
    // Empty and unknown styles share the prosody of Chat, which makes it the baseline for the
    // comparisons below.
    EXPECT_EQ(EspeakVoiceMap::ProsodyFor("chat"), chat);
    EXPECT_EQ(EspeakVoiceMap::ProsodyFor(""), chat);
    EXPECT_EQ(EspeakVoiceMap::ProsodyFor("Unheard-of"), chat);
    EXPECT_TRUE(EspeakVoiceMap::ProsodyFor("WHISPERING").whisper);
    EXPECT_FALSE(chat.whisper);
    EXPECT_GT(EspeakVoiceMap::ProsodyFor("Excited").rate, chat.rate);
    EXPECT_LT(EspeakVoiceMap::ProsodyFor("Sad").pitch, chat.pitch);
    for (const char* style : {"Excited", "Friendly", "Sad", "Hopeful", "Whispering"}) {
        EXPECT_NE(EspeakVoiceMap::ProsodyFor(style), chat) << style;
    }
}

TEST(EspeakVoiceMapTest, AnAvatarsVariantColoursTheVoiceAndOnlyPlainNamesPass) {
    struct Case {
        EspeakVariant variant;
        bool whisper;
        const char* expected;
    };
    // Whispering takes the second name of the variant. If that is empty or not a plain name, the
    // result is ro+whisper, while a refused first name leaves the bare "ro".
    const Case table[] = {
        {{"f2", "whisperf"}, false, "ro+f2"},       {{"f2", "whisperf"}, true, "ro+whisperf"},
        {{"m3", ""}, true, "ro+whisper"},           {{"", ""}, false, "ro"},
        {{"../../etc/passwd", "x y"}, false, "ro"}, {{"f2", "../whisper"}, true, "ro+whisper"},
    };
    for (const auto& c : table) {
        EXPECT_EQ(EspeakVoiceMap::WithVariant("ro", c.variant, c.whisper), c.expected) << c.variant.voice;
    }
}

}  // namespace
}  // namespace companion
