/*
 * Checks WAV handling in both directions: samples packed for upload, and received files whose size
 * fields may be wrong. The inputs are byte strings altered at fixed offsets of a 44-byte header,
 * and the results are read back with WavUtility, so the adapter and the app's own decoder have to
 * agree. Input that cannot be repaired must give an empty optional.
 */
#include "adapters/openaispeech/OpenAiSpeechWav.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "speech/WavUtility.h"
#include "tests/adapters/openaispeech/OpenAiSpeechTestSupport.h"

namespace companion {
namespace {

std::uint32_t Le32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    // The top byte is cast before its shift because a byte of 0x80 or more would not fit a signed
    // int there. Bytes C8 00 00 00 give 200.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

TEST(OpenAiSpeechWavTest, AnUploadIsA16kMonoPcmFileTheAppItselfReads) {
    const std::vector<std::int16_t> samples{0, 1000, -1000, 32767, -32768};
    const std::string file = OpenAiSpeechWav::Upload(samples);
    ASSERT_EQ(file.size(), 44u + 10u);
    const auto clip = WavUtility::ToAudioClipData(std::vector<std::uint8_t>(file.begin(), file.end()), "upload");
    EXPECT_EQ(clip.sampleRate, 16000);
    EXPECT_EQ(clip.channels, 1);
    ASSERT_EQ(clip.data.size(), samples.size());
    // The decoder scales by 32767; the order and the extremes are what the upload must keep.
    EXPECT_FLOAT_EQ(clip.data[1], -clip.data[2]);
    EXPECT_FLOAT_EQ(clip.data[3], 1.0f);
    EXPECT_LT(clip.data[4], -1.0f);
}

TEST(OpenAiSpeechWavTest, StreamedSizesBecomeTheAudioReallyThere) {
    const std::string whole = test::Wav(24000, 100);
    // A complete file stays as it is.
    EXPECT_EQ(OpenAiSpeechWav::WithTrueSizes(whole), std::vector<std::uint8_t>(whole.begin(), whole.end()));

    struct Case {
        const char* name;
        std::string file;
        std::uint32_t data;
    };
    std::string zeroSizes = whole;
    // Offset 4 holds the RIFF size and offset 40 the data size.
    for (const std::size_t at : {4u, 40u}) zeroSizes.replace(at, 4, std::string(4, '\0'));
    // The 12 is needed because the literal holds NUL bytes. The chunk goes in at 36, where the
    // data chunk's header begins.
    std::string listFirst = whole.substr(0, 36) + std::string("LIST\x04\x00\x00\x00INFO", 12) + whole.substr(36);
    const Case cases[] = {
        {"sizes unknown", test::Wav(24000, 100, true), 200},
        {"sizes zero", zeroSizes, 200},
        // A cut last sample is dropped, so the data holds whole samples.
        {"odd tail", test::Wav(24000, 100, true) + "x", 200},
        {"a chunk before the data", listFirst, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fixed = OpenAiSpeechWav::WithTrueSizes(c.file);
        ASSERT_TRUE(fixed.has_value());
        // The data size field sits right before the samples: 244 - 200 - 4 = 40 in a plain file,
        // 52 with the LIST chunk.
        const std::size_t dataAt = fixed->size() - c.data - 4;
        EXPECT_EQ(Le32(*fixed, dataAt), c.data);
        EXPECT_EQ(Le32(*fixed, 4), fixed->size() - 8);
        EXPECT_EQ(WavUtility::ToAudioClipData(*fixed, "answer").data.size(), 100u);
    }
}

TEST(OpenAiSpeechWavTest, WhatIsNoWaveFileIsRefused) {
    const std::string whole = test::Wav(24000, 100);
    // Here the data chunk comes before the format chunk; the next string declares a chunk far
    // longer than the file.
    std::string dataFirst = whole.substr(0, 12) + whole.substr(36) + whole.substr(12, 24);
    std::string runaway = whole.substr(0, 12) + std::string("LIST\xff\xff\xff\x7f", 8) + whole.substr(12);
    for (const std::string& answer : {std::string(), std::string("ID3\x03 an mp3"), std::string(R"({"error":"no"})"),
                                      whole.substr(0, 30), dataFirst, runaway, whole.substr(0, 36)}) {
        EXPECT_FALSE(OpenAiSpeechWav::WithTrueSizes(answer).has_value()) << answer.size();
    }
}

}  // namespace
}  // namespace companion
