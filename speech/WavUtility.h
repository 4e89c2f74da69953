#pragma once
// Decodes the RIFF/WAVE PCM bytes the speech synthesizer returns into AudioClipData.
//
// The reader follows the layout the synthesizer writes, at fixed byte positions, and does not look
// at the chunk tags: the format chunk's size F at byte 16, the format code at 20, the channel count
// at 22, the sample rate at 24, the bits per sample at 34, the data chunk's size D at 24 + F and the
// samples from 28 + F. A file that places another chunk between the format and data chunks is
// therefore read from where the data chunk would have been.
//
// Samples become floats by bit depth: 8-bit unsigned (b - 128) / 128; 16-bit v / 32767 (so 32767
// is exactly 1 and -32768 slightly below -1); 24-bit and 32-bit integer v / 2^23 and v / 2^31. Other
// depths throw WavFormatError("<bits> bit depth is not supported."). The format code never selects
// the conversion: codes 1, 2, 3, 7 and 65534 pass silently, any other is logged as the console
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
};

}  // namespace companion
