#include "speech/WavUtility.h"

#include <bit>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/log/Log.h"
#include "speech/WavFormatError.h"

namespace companion {

namespace {

// Positions of the header fields; the last one read ends at byte 36.
constexpr std::size_t FormatSizeAt = 16;
constexpr std::size_t FormatCodeAt = 20;
constexpr std::size_t ChannelsAt = 22;
constexpr std::size_t SampleRateAt = 24;
constexpr std::size_t BitsPerSampleAt = 34;
constexpr std::size_t HeaderEnd = 36;
constexpr std::int32_t SmallestFormatChunk = 16;

std::uint16_t ReadUInt16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::int32_t ReadInt32(std::span<const std::uint8_t> bytes, std::size_t at) {
    const std::uint32_t value =
        static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
        (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
    return static_cast<std::int32_t>(value);
}

constexpr std::uint16_t PcmCode = 1;
constexpr std::uint16_t IeeeFloatCode = 3;
constexpr std::uint16_t ExtensibleCode = 65534;
// In an extensible format chunk (at least 40 bytes) the subformat GUID starts 24 bytes into the
// chunk's contents; its first two bytes are the format code it stands for.
constexpr std::size_t SubFormatAt = 20 + 24;
constexpr std::int32_t ExtensibleFormatChunk = 40;

bool IsTag(std::span<const std::uint8_t> bytes, std::uint64_t at, const char (&tag)[5]) {
    return at + 4 <= bytes.size() && bytes[at] == tag[0] && bytes[at + 1] == tag[1] && bytes[at + 2] == tag[2] &&
           bytes[at + 3] == tag[3];
}

// Where the data chunk's size field is. Writers put other chunks (LIST, fact, ...) between the
// format and the data chunk, so the chunks after the format chunk are walked until "data"; when no
// chunk is called "data", the data is taken to follow the format chunk directly, as it does in the
// files the speech service writes.
std::uint64_t DataSizePosition(std::span<const std::uint8_t> bytes, std::int32_t formatSize) {
    const std::uint64_t directly = 20 + static_cast<std::uint64_t>(formatSize);
    if (IsTag(bytes, directly, "data")) return directly + 4;
    // Chunks are padded to an even size.
    std::uint64_t chunk = directly + (static_cast<std::uint64_t>(formatSize) & 1);
    while (chunk + 8 <= bytes.size()) {
        if (IsTag(bytes, chunk, "data")) return chunk + 4;
        const auto size = static_cast<std::uint32_t>(ReadInt32(bytes, static_cast<std::size_t>(chunk + 4)));
        chunk += 8 + static_cast<std::uint64_t>(size) + (size & 1);
    }
    return directly + 4;
}

bool IsKnownFormatCode(std::uint16_t code) { return code == 1 || code == 2 || code == 3 || code == 7 || code == 65534; }

// One conversion per bit depth: the sample starting at `in` as a float.
struct Unsigned8 {
    static constexpr std::size_t Width = 1;
    static float Convert(const std::uint8_t* in) { return static_cast<float>(static_cast<int>(in[0]) - 128) / 128.0f; }
};
struct Signed16 {
    static constexpr std::size_t Width = 2;
    static float Convert(const std::uint8_t* in) {
        const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(in[0] | (in[1] << 8)));
        return WavUtility::FromPcm16(value);
    }
};
struct Signed24 {
    static constexpr std::size_t Width = 3;
    static float Convert(const std::uint8_t* in) {
        // The three bytes are the upper bytes of a 32-bit value, so the sign comes for free.
        const std::uint32_t raw = (static_cast<std::uint32_t>(in[0]) << 8) | (static_cast<std::uint32_t>(in[1]) << 16) |
                                  (static_cast<std::uint32_t>(in[2]) << 24);
        return static_cast<float>(static_cast<std::int32_t>(raw)) * (1.0f / 2147483648.0f);
    }
};
struct Signed32 {
    static constexpr std::size_t Width = 4;
    static float Convert(const std::uint8_t* in) {
        const std::uint32_t raw = static_cast<std::uint32_t>(in[0]) | (static_cast<std::uint32_t>(in[1]) << 8) |
                                  (static_cast<std::uint32_t>(in[2]) << 16) | (static_cast<std::uint32_t>(in[3]) << 24);
        return static_cast<float>(static_cast<std::int32_t>(raw)) * (1.0f / 2147483648.0f);
    }
};

struct Float32 {
    static constexpr std::size_t Width = 4;
    static float Convert(const std::uint8_t* in) {
        const std::uint32_t raw = static_cast<std::uint32_t>(in[0]) | (static_cast<std::uint32_t>(in[1]) << 8) |
                                  (static_cast<std::uint32_t>(in[2]) << 16) | (static_cast<std::uint32_t>(in[3]) << 24);
        return std::bit_cast<float>(raw);
    }
};

// Walks the checked sample bytes and yields floats, so that the sample vector is built straight from
// the conversion: no zero-filling pass over a buffer that is then overwritten.
template <class Format>
class SampleIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = float;
    using difference_type = std::ptrdiff_t;
    using pointer = const float*;
    using reference = float;

    explicit SampleIterator(const std::uint8_t* at) : at_(at) {}
    float operator*() const { return Format::Convert(at_); }
    float operator[](difference_type n) const { return Format::Convert(at_ + n * Width); }
    SampleIterator& operator++() {
        at_ += Width;
        return *this;
    }
    SampleIterator operator++(int) {
        SampleIterator before = *this;
        at_ += Width;
        return before;
    }
    SampleIterator& operator--() {
        at_ -= Width;
        return *this;
    }
    SampleIterator operator--(int) {
        SampleIterator before = *this;
        at_ -= Width;
        return before;
    }
    SampleIterator& operator+=(difference_type n) {
        at_ += n * Width;
        return *this;
    }
    SampleIterator& operator-=(difference_type n) {
        at_ -= n * Width;
        return *this;
    }
    friend SampleIterator operator+(SampleIterator it, difference_type n) { return it += n; }
    friend SampleIterator operator+(difference_type n, SampleIterator it) { return it += n; }
    friend SampleIterator operator-(SampleIterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(SampleIterator a, SampleIterator b) { return (a.at_ - b.at_) / Width; }
    friend bool operator==(SampleIterator a, SampleIterator b) { return a.at_ == b.at_; }
    friend auto operator<=>(SampleIterator a, SampleIterator b) { return a.at_ <=> b.at_; }

private:
    static constexpr difference_type Width = static_cast<difference_type>(Format::Width);
    const std::uint8_t* at_;
};

template <class Format>
std::vector<float> ConvertSamples(const std::uint8_t* in, std::size_t count) {
    return std::vector<float>(SampleIterator<Format>(in), SampleIterator<Format>(in + count * Format::Width));
}

// Speech decoding runs once per spoken line over up to a minute of samples; on processors with
// AVX2 the same loop, compiled for it, converts eight samples per step.
#if defined(__x86_64__) || defined(__i386__)
template <class Format>
__attribute__((target("avx2"))) std::vector<float> ConvertSamplesAvx2(const std::uint8_t* in, std::size_t count) {
    return std::vector<float>(SampleIterator<Format>(in), SampleIterator<Format>(in + count * Format::Width));
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

template <class Format>
std::vector<float> Samples(const std::uint8_t* in, std::size_t count) {
#if defined(__x86_64__) || defined(__i386__)
    if (HasAvx2()) return ConvertSamplesAvx2<Format>(in, count);
#endif
    return ConvertSamples<Format>(in, count);
}

}  // namespace

AudioClipData WavUtility::ToAudioClipData(std::span<const std::uint8_t> bytes, std::string name) {
    if (bytes.size() < HeaderEnd) {
        throw WavFormatError("The wav data is shorter than its header: " + std::to_string(bytes.size()) + " bytes.");
    }
    const std::int32_t formatSize = ReadInt32(bytes, FormatSizeAt);
    const std::uint16_t formatCode = ReadUInt16(bytes, FormatCodeAt);
    const std::uint16_t channels = ReadUInt16(bytes, ChannelsAt);
    const std::int32_t sampleRate = ReadInt32(bytes, SampleRateAt);
    const std::uint16_t bitsPerSample = ReadUInt16(bytes, BitsPerSampleAt);

    if (!IsKnownFormatCode(formatCode)) Log::Warning("Unknown wav code format:" + std::to_string(formatCode));

    // A format chunk shorter than its fixed fields would put the data size inside them.
    if (formatSize < SmallestFormatChunk) {
        throw WavFormatError("The wav format chunk is shorter than 16 bytes: " + std::to_string(formatSize) + ".");
    }
    if (channels == 0) throw WavFormatError("The wav data has no channels.");
    if (sampleRate <= 0) {
        throw WavFormatError("The wav sample rate is not positive: " + std::to_string(sampleRate) + ".");
    }

    std::size_t bytesPerSample = 0;
    switch (bitsPerSample) {
        case 8:
            bytesPerSample = 1;
            break;
        case 16:
            bytesPerSample = 2;
            break;
        case 24:
            bytesPerSample = 3;
            break;
        case 32:
            bytesPerSample = 4;
            break;
        default:
            throw WavFormatError(std::to_string(bitsPerSample) + " bit depth is not supported.");
    }

    // The extensible header names the real format in its subformat; 32-bit float samples (plain or
    // extensible) are read as floats, everything else by its bit depth alone.
    std::uint16_t sampleCode = formatCode;
    if (formatCode == ExtensibleCode && formatSize >= ExtensibleFormatChunk && SubFormatAt + 2 <= bytes.size()) {
        sampleCode = ReadUInt16(bytes, SubFormatAt);
        if (sampleCode != PcmCode && sampleCode != IeeeFloatCode) {
            Log::Warning("Unknown wav code format:" + std::to_string(sampleCode));
        }
    }
    const bool floatSamples = sampleCode == IeeeFloatCode && bitsPerSample == 32;

    // Positions are computed in 64 bits: 28 + F cannot overflow there for any 32-bit F.
    const std::uint64_t dataSizeAt = DataSizePosition(bytes, formatSize);
    if (dataSizeAt + 4 > bytes.size()) {
        throw WavFormatError("The wav data chunk starts past the end of the bytes.");
    }
    const std::int32_t dataSize = ReadInt32(bytes, static_cast<std::size_t>(dataSizeAt));
    if (dataSize < 0) throw WavFormatError("The wav data chunk size is negative: " + std::to_string(dataSize) + ".");
    const std::uint64_t samplesAt = dataSizeAt + 4;
    if (samplesAt + static_cast<std::uint64_t>(dataSize) > bytes.size()) {
        throw WavFormatError("The wav data chunk of " + std::to_string(dataSize) + " bytes runs past the end of the " +
                             std::to_string(bytes.size()) + " bytes.");
    }

    AudioClipData clip;
    clip.name = std::move(name);
    clip.channels = channels;
    clip.sampleRate = sampleRate;
    const std::size_t count = static_cast<std::size_t>(dataSize) / bytesPerSample;
    const std::uint8_t* in = bytes.data() + samplesAt;
    switch (bytesPerSample) {
        case 1:
            clip.data = Samples<Unsigned8>(in, count);
            break;
        case 2:
            clip.data = Samples<Signed16>(in, count);
            break;
        case 3:
            clip.data = Samples<Signed24>(in, count);
            break;
        default:
            clip.data = floatSamples ? Samples<Float32>(in, count) : Samples<Signed32>(in, count);
            break;
    }
    return clip;
}

}  // namespace companion
