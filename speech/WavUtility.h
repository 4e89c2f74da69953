#pragma once
// Decodes the RIFF/WAVE PCM bytes the speech synthesizer returns into AudioClipData.
//
// The header fields are read at fixed byte positions: the format chunk's size F at byte 16, the
// format code at 20, the channel count at 22, the sample rate at 24, the bits per sample at 34. The
// data chunk is the first chunk tagged "data" from 20 + F on (other writers put LIST, fact and
// other chunks in between, which are skipped); when there is none, the data chunk is taken to start
// at 20 + F whatever its tag, as in the synthesizer's files.
//
// Samples become floats by bit depth: 8-bit unsigned (b - 128) / 128; 16-bit v / 32767 (so 32767
// is exactly 1 and -32768 slightly below -1); 24-bit and 32-bit integer v / 2^23 and v / 2^31. Other
// depths throw WavFormatError("<bits> bit depth is not supported."). Only 32-bit IEEE float samples
// (format code 3, or the extensible header 65534 whose subformat is 3) are read as the floats they
// are; for every other file the depth alone selects the conversion. Codes 1, 2, 3, 7 and 65534 pass
// silently, any other (or an extensible subformat other than PCM or float) is logged as the console
// warning "Unknown wav code format:<code>" and decoding goes on.
//
// Hostile input: every size is checked against the input before it is used, so the reader never
// reads outside the given bytes. A block shorter than its header, a format chunk shorter than
// 16 bytes, a negative size, a data chunk running past the end, zero channels or a sample rate that
// is not positive (a clip length would divide by it) throw WavFormatError.
//
// Stateless; safe from any thread at once.

#include <cstdint>
#include <span>
#include <string>

#include "speech/AudioClipData.h"

namespace companion {

class WavUtility {
public:
    static AudioClipData ToAudioClipData(std::span<const std::uint8_t> bytes, std::string name);
    // A 16-bit sample as the decoder reads it.
    static constexpr float FromPcm16(std::int16_t value) { return static_cast<float>(value) / 32767.0f; }
};

}  // namespace companion
