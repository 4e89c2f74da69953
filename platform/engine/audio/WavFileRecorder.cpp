/*
 * Converts float blocks to 16-bit samples and appends them to a WAV file. The first usable block
 * fixes the format and puts a header in place; each accepted block then goes to the end of the
 * file, after which WriteHeader rewrites the start with the new sizes. samplesWritten_ counts
 * single samples, not frames, and drives the header sizes, the size limit and the destructor's
 * choice to keep or remove the file.
 */
#include "platform/engine/audio/WavFileRecorder.h"

#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/engine/audio/RiffWaveWriter.h"
#include "platform/log/Log.h"

namespace companion {

namespace {

// A RIFF file's sizes are 32-bit; the data chunk stops growing before they would overflow.
constexpr std::uint64_t MaximumDataBytes = 0xFFFFFFFFull - 36;

}  // namespace

WavFileRecorder::WavFileRecorder(std::filesystem::path path)
    : path_(std::move(path)), file_(path_, std::ios::binary | std::ios::trunc) {
    if (!file_) throw std::runtime_error("Cannot write the audio file " + path_.string() + ".");
}

WavFileRecorder::~WavFileRecorder() {
    if (samplesWritten_ > 0) return;
    // Closed first because Windows does not delete a file that is open; the error code keeps
    // remove from throwing out of the destructor.
    file_.close();
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

void WavFileRecorder::Write(std::span<const float> interleaved, int channels, int sampleRate) {
    if (channels_ == 0) {
        if (channels <= 0 || sampleRate <= 0) return;
        channels_ = channels;
        sampleRate_ = sampleRate;
        WriteHeader();
    } else if (channels != channels_ || sampleRate != sampleRate_) {
        if (!formatErrorLogged_) {
            Log::Error("The audio recording " + path_.string() + " is " + std::to_string(channels_) + " channels at " +
                       std::to_string(sampleRate_) + " Hz; a block of " + std::to_string(channels) + " channels at " +
                       std::to_string(sampleRate) + " Hz is left out.");
            formatErrorLogged_ = true;
        }
        return;
    }
    // Samples that still fit, at two bytes each. A block that exceeds this is cut short, and once
    // it reaches zero nothing more is added.
    const std::uint64_t room = (MaximumDataBytes - samplesWritten_ * 2) / 2;
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(room, interleaved.size()));
    std::vector<char> bytes;
    bytes.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        const auto value = static_cast<std::uint16_t>(RiffWaveWriter::ToPcm16(interleaved[i]));
        // Low byte first: 0.5 becomes 16384, or 0x4000, stored as 00 40.
        bytes.push_back(static_cast<char>(value & 0xFF));
        bytes.push_back(static_cast<char>(value >> 8));
    }
    // WriteHeader leaves the position just behind the header, so without this seek the block would
    // overwrite earlier audio.
    file_.seekp(0, std::ios::end);
    file_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    samplesWritten_ += count;
    WriteHeader();
}

void WavFileRecorder::WriteHeader() {
    // The cast to 32 bits loses nothing, since Write keeps the byte count within MaximumDataBytes.
    const auto header = RiffWaveWriter::Header(channels_, sampleRate_, static_cast<std::uint32_t>(samplesWritten_ * 2));
    file_.seekp(0);
    file_.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    file_.flush();
    if (!file_ && !writeErrorLogged_) {
        Log::Error("Writing the audio file " + path_.string() + " failed.");
        writeErrorLogged_ = true;
    }
}

}  // namespace companion
