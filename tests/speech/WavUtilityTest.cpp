/*
 * Checks the WAV decoder in three ways: against sox's reading of files that sox wrote, against
 * values worked out by hand, and against headers that lie or stop short. Test bytes come from
 * SoxOracle or WavBuilder and pass through Decode, which hands the decoder a guarded copy.
 * Accepted input is compared sample by sample as floats, while for rejected input DecodeError
 * turns the WavFormatError into text. Warnings are checked by capturing the log around the call.
 */
#include "speech/WavUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/log/Log.h"
#include "speech/WavFormatError.h"
#include "tests/speech/GuardedBytes.h"
#include "tests/speech/SoxOracle.h"
#include "tests/speech/WavBuilder.h"

namespace companion {
namespace {

using test::GuardedBytes;
using test::SoxOracle;
using test::WavBuilder;

// The guarded copy lives until decoding ends. The result holds its samples in a vector of its own
// and so stays valid after the copy is gone.
AudioClipData Decode(const std::vector<std::uint8_t>& bytes) {
    GuardedBytes guarded(bytes);
    return WavUtility::ToAudioClipData(guarded.Span(), "wav");
}

// Returns the message of a WavFormatError, or "decoded" when there was none. Any other exception
// type passes through and fails the test, so callers also check the kind of error.
std::string DecodeError(const std::vector<std::uint8_t>& bytes) {
    try {
        Decode(bytes);
    } catch (const WavFormatError& error) {
        return error.what();
    }
    return "decoded";
}

// What the app's scale makes of sox's 32-bit reading of a sample of the given depth.
float FromSox(std::int32_t sox, int bits) {
    // sox places narrower samples in the top bits of the 32, so a shift brings back the original
    // number. An 8-bit byte of 255 is 127 above the midpoint; sox reads 127 << 24, and the shift
    // and division give 127/128. 24 bits need no shift: the value 1 arrives as 256, and 256/2^31
    // equals 1/8388608.
    switch (bits) {
        case 8:
            return static_cast<float>(sox >> 24) / 128.0f;
        case 16:
            return static_cast<float>(sox >> 16) / 32767.0f;
        default:
            return static_cast<float>(sox) * (1.0f / 2147483648.0f);
    }
}

TEST(WavUtilityTest, SoxFilesDecodeSampleForSampleAsSoxReadsThem) {
    struct Case {
        int bits;
        int channels;
    };
    for (const Case c :
         {Case{8, 1}, Case{8, 2}, Case{16, 1}, Case{16, 2}, Case{24, 1}, Case{24, 2}, Case{32, 1}, Case{32, 2}}) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.channels) + " channels");
        SoxOracle sox;
        const auto wav = sox.Path("tone.wav");
        // Two tones of different pitch, one per channel when there are two, with peaks near full
        // scale. "wavpcm" keeps sox from writing the extensible header with its "fact" chunk, which
        // the fixed layout does not skip.
        ASSERT_TRUE(SoxOracle::Run({"-D",         "-n",
                                    "-r",         "16000",
                                    "-b",         std::to_string(c.bits),
                                    "-c",         std::to_string(c.channels),
                                    "-e",         c.bits == 8 ? "unsigned-integer" : "signed-integer",
                                    "-t",         "wavpcm",
                                    wav.string(), "synth",
                                    "0.05",       "sine",
                                    "440",        "sine",
                                    "660",        "gain",
                                    "-0.01"}));
        const auto expected = sox.ReadAsInt32(wav);
        // 0.05 seconds at 16000 per second is about 800 samples a channel. The check keeps an
        // empty file from passing, since the loop below would then compare nothing.
        ASSERT_GT(expected.size(), 100u);

        const AudioClipData clip = Decode(SoxOracle::ReadFile(wav));

        EXPECT_EQ(clip.name, "wav");
        EXPECT_EQ(clip.channels, c.channels);
        EXPECT_EQ(clip.sampleRate, 16000);
        ASSERT_EQ(clip.data.size(), expected.size());
        float peak = 0.0f;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // Exact equality is intended: both sides do the same division on the same integer, so
            // there is no rounding to allow for.
            ASSERT_EQ(clip.data[i], FromSox(expected[i], c.bits)) << "sample " << i;
            peak = std::max(peak, std::abs(clip.data[i]));
        }
        // Guards against a silent file, where zeros would match zeros and prove nothing about the
        // scale.
        EXPECT_GT(peak, 0.9f);
    }
}

TEST(WavUtilityTest, EverySixteenBitValueIsDividedBy32767) {
    std::vector<std::int16_t> all;
    // The counter is an int because a 16-bit one could not go past 32767, and the loop would never
    // end.
    for (int v = std::numeric_limits<std::int16_t>::min(); v <= std::numeric_limits<std::int16_t>::max(); ++v) {
        all.push_back(static_cast<std::int16_t>(v));
    }
    const AudioClipData clip = Decode(WavBuilder{}.Samples16(all).Build());

    ASSERT_EQ(clip.data.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        ASSERT_EQ(clip.data[i], static_cast<float>(all[i]) / 32767.0f) << all[i];
    }
    EXPECT_EQ(clip.data.back(), 1.0f);    // 32767
    // Dividing by 32767 makes the top exactly 1 but puts -32768 at about -1.00003, slightly
    // outside the usual range. The value is not clamped.
    EXPECT_LT(clip.data.front(), -1.0f);  // -32768
    EXPECT_GT(clip.data.front(), -1.0001f);
}

TEST(WavUtilityTest, EightAndTwentyFourBitEndsOfTheRange) {
    WavBuilder eight;
    eight.bitsPerSample = 8;
    // Eight-bit samples are unsigned with 128 as silence: 0 gives (0 - 128)/128 = -1, and 255
    // gives 127/128.
    eight.samples = {0, 128, 255};
    EXPECT_EQ(Decode(eight.Build()).data, (std::vector<float>{-1.0f, 0.0f, 127.0f / 128.0f}));

    WavBuilder twentyFour;
    twentyFour.bitsPerSample = 24;
    // Three little-endian bytes make a sample: FF FF 7F is 8388607, 00 00 80 is -8388608 once the
    // sign is extended, and 01 00 00 is 1. Each is divided by 8388608.
    twentyFour.samples = {0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00};
    EXPECT_EQ(Decode(twentyFour.Build()).data, (std::vector<float>{8388607.0f / 8388608.0f, -1.0f, 1.0f / 8388608.0f}));
}

TEST(WavUtilityTest, SampleCountIsTheDataSizeOverTheSampleWidthTruncated) {
    struct Case {
        std::uint16_t bits;
        std::size_t dataBytes;
        std::size_t samples;
    };
    // Left-over bytes are dropped: 5 bytes of 16-bit data hold 2 samples, 8 bytes of 24-bit data
    // hold 2, and 7 bytes of 32-bit data hold 1. An empty data chunk is valid and gives an empty
    // clip.
    for (const Case c : {Case{8, 5, 5}, Case{16, 5, 2}, Case{24, 8, 2}, Case{32, 7, 1}, Case{16, 0, 0}}) {
        WavBuilder wav;
        wav.bitsPerSample = c.bits;
        wav.samples.assign(c.dataBytes, 0x10);
        EXPECT_EQ(Decode(wav.Build()).data.size(), c.samples) << c.bits << " bits, " << c.dataBytes << " bytes";
    }
}

TEST(WavUtilityTest, UnsupportedBitDepthsFailWithTheirNumber) {
    for (std::uint16_t bits : {0, 4, 12, 20, 64}) {
        WavBuilder wav;
        wav.bitsPerSample = bits;
        // There are enough sample bytes here that the depth alone is the reason for the failure,
        // and the message must name it.
        wav.samples.assign(24, 0);
        EXPECT_EQ(DecodeError(wav.Build()), std::to_string(bits) + " bit depth is not supported.");
    }
}

TEST(WavUtilityTest, FormatCodeIsOnlyWarnedAboutNeverUsedForTheConversion) {
    struct Case {
        std::uint16_t code;
        bool warned;
    };
    // The codes marked true produce one warning and still decode. In all rows the bit depth alone
    // decides the conversion, so the same bytes give the same floats.
    for (const Case c : {Case{1, false}, Case{2, false}, Case{3, false}, Case{7, false}, Case{65534, false},
                         Case{0, true}, Case{6, true}, Case{85, true}}) {
        // A new capture for each row keeps an earlier warning out of the next comparison.
        LogCapture log;
        WavBuilder wav;
        wav.formatCode = c.code;
        wav.Samples16({16384, -16384});
        const AudioClipData clip = Decode(wav.Build());
        EXPECT_EQ(clip.data, (std::vector<float>{16384.0f / 32767.0f, -16384.0f / 32767.0f})) << c.code;
        const std::vector<std::string> expected =
            c.warned ? std::vector<std::string>{"Unknown wav code format:" + std::to_string(c.code)}
                     : std::vector<std::string>{};
        EXPECT_EQ(log.ConsoleLines(LogLevel::Warning), expected) << c.code;
    }
}

TEST(WavUtilityTest, ChunksBetweenFormatAndDataAreSkipped) {
    WavBuilder wav;
    wav.Samples16({100, 200, 300});
    const std::vector<float> expected{100.0f / 32767.0f, 200.0f / 32767.0f, 300.0f / 32767.0f};
    // The four payload bytes would read as the samples 1 and 32767, so a decoder that failed to
    // skip the chunk would give visibly different data.
    wav.between = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 0x01, 0x00, 0xFF, 0x7F};
    EXPECT_EQ(Decode(wav.Build()).data, expected);
    // An odd-sized chunk is padded to an even size; two chunks in a row.
    wav.between = {'f', 'a', 'c', 't', 3, 0, 0, 0, 'a', 'b', 'c', 0, 'L', 'I', 'S', 'T', 0, 0, 0, 0};
    EXPECT_EQ(Decode(wav.Build()).data, expected);
    // A chunk that claims more than there is: no "data" tag follows it, so the data is read where
    // it would be without the chunk, and its claimed size runs past the end.
    wav.between = {'L', 'I', 'S', 'T', 0xE8, 0x03, 0, 0, 'a', 'b', 'c', 'd'};
    // The chunk claims 0x03E8, or 1000 bytes, but only 18 follow its size field: 4 of payload, 8
    // for the data tag and size, and 6 of samples.
    EXPECT_NE(DecodeError(wav.Build()), "decoded");
}

// sox's default output above 16 bits: the extensible header (subformat PCM or float) and a "fact"
// chunk before the data.
TEST(WavUtilityTest, SoxDefaultExtensibleFilesDecodeAsSoxReadsThem) {
    struct Case {
        int bits;
        const char* encoding;
    };
    for (const Case c : {Case{24, "signed-integer"}, Case{32, "signed-integer"}, Case{32, "floating-point"}}) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits " + c.encoding);
        SoxOracle sox;
        const auto wav = sox.Path("tone.wav");
        ASSERT_TRUE(
            SoxOracle::Run({"-D", "-n", "-r", "16000", "-b", std::to_string(c.bits), "-c", "2", "-e", c.encoding,
                            wav.string(), "synth", "0.05", "sine", "440", "sine", "660", "gain", "-0.01"}));
        const auto bytes = SoxOracle::ReadFile(wav);
        ASSERT_GT(bytes.size(), 60u);
        const auto expected = sox.ReadAsInt32(wav);
        ASSERT_GT(expected.size(), 100u);

        LogCapture log;
        const AudioClipData clip = Decode(bytes);
        EXPECT_EQ(clip.channels, 2);
        EXPECT_EQ(clip.sampleRate, 16000);
        ASSERT_EQ(clip.data.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // sox rounds float samples to integers; integer samples are exact.
            const float reference = static_cast<float>(expected[i]) * (1.0f / 2147483648.0f);
            // A tolerance of 0 demands exact equality for the integer encodings; only the
            // floating-point file gets a small margin.
            ASSERT_NEAR(clip.data[i], reference, std::string(c.encoding) == "floating-point" ? 1e-6f : 0.0f)
                << "sample " << i;
        }
        // The format code that sox writes in these files must pass without a warning.
        EXPECT_TRUE(log.ConsoleLines(LogLevel::Warning).empty());
    }
}

struct HostileCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
};

// The full file has 52 bytes: 44 of header and 8 of samples. Only the end is cut, so the header
// still describes all of it. A length of 35 leaves one of the two bit-depth bytes, 42 leaves two
// of the four data-size bytes, and 47 leaves three sample bytes.
std::vector<std::uint8_t> Truncated(std::size_t length) {
    auto bytes = WavBuilder{}.Samples16({1, 2, 3, 4}).Build();
    bytes.resize(length);
    return bytes;
}

// The change runs after the samples are set, so it can override any field, including the bit depth
// that Samples16 writes. Being a plain function pointer, it accepts only lambdas without captures.
std::vector<std::uint8_t> With(void (*change)(WavBuilder&)) {
    WavBuilder wav;
    wav.Samples16({1, 2, 3, 4});
    change(wav);
    return wav.Build();
}

TEST(WavUtilityTest, LyingAndTruncatedHeadersFailWithoutReadingPastTheInput) {
    // Most rows alter one field of a file that otherwise decodes. The values sit close to the
    // limits as well as far beyond them: a format size of 15 is one short of the 16 bytes needed,
    // and a data size of 9 is one more than the 8 sample bytes present.
    const std::vector<HostileCase> cases = {
        {"empty", {}},
        {"header cut before the bit depth", Truncated(35)},
        {"cut before the data size", Truncated(42)},
        {"cut inside the samples", Truncated(47)},
        {"format size negative", With([](WavBuilder& w) { w.formatSize = -1; })},
        {"format size most negative",
         With([](WavBuilder& w) { w.formatSize = std::numeric_limits<std::int32_t>::min(); })},
        {"format size past the end", With([](WavBuilder& w) { w.formatSize = 0x7FFFFFF0; })},
        {"format chunk of 15 bytes", With([](WavBuilder& w) { w.formatSize = 15; })},
        {"format chunk of 0 bytes", With([](WavBuilder& w) { w.formatSize = 0; })},
        {"data size negative", With([](WavBuilder& w) { w.dataSize = -4; })},
        {"data size one past the end", With([](WavBuilder& w) { w.dataSize = 9; })},
        {"data size at the 32-bit limit",
         With([](WavBuilder& w) { w.dataSize = std::numeric_limits<std::int32_t>::max(); })},
        {"data size 0xFFFFFFFF", With([](WavBuilder& w) { w.dataSize = -1; })},
        {"zero channels", With([](WavBuilder& w) { w.channels = 0; })},
        {"zero sample rate", With([](WavBuilder& w) { w.sampleRate = 0; })},
        {"negative sample rate", With([](WavBuilder& w) { w.sampleRate = -22050; })},
    };
    for (const auto& c : cases) {
        // Only a WavFormatError of some kind is required, not a particular message, so the order
        // of the decoder's checks may change freely.
        EXPECT_NE(DecodeError(c.bytes), "decoded") << c.name;
    }
}

}  // namespace
}  // namespace companion
