#pragma once
// An AudioSink that writes what it receives to a 16-bit PCM WAV file, for the headless app's audio
// output and for tests. The file takes the channel count and rate of the first block; a later block
// in another format is dropped with one logged error, as the file cannot change format midway.
// The header's sizes are brought up to date after every block, so the file is a valid WAV file
// whenever a block has been written, even if the app ends abruptly. A recorder that received no
// audio removes its file when it goes: a line that was never heard (its synthesis failed) leaves no
// empty file that looks like its voice.
//
// Main thread only, like every sink.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>

#include "platform/engine/audio/AudioSink.h"

namespace companion {

class WavFileRecorder final : public AudioSink {
public:
    // Creates (or truncates) the file; throws std::runtime_error when it cannot be opened.
    explicit WavFileRecorder(std::filesystem::path path);
    ~WavFileRecorder() override;
    WavFileRecorder(const WavFileRecorder&) = delete;
    WavFileRecorder& operator=(const WavFileRecorder&) = delete;

    void Write(std::span<const float> interleaved, int channels, int sampleRate) override;

    std::uint64_t FramesWritten() const {
        return channels_ > 0 ? samplesWritten_ / static_cast<std::uint64_t>(channels_) : 0;
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    void WriteHeader();

    std::filesystem::path path_;
    std::ofstream file_;
    int channels_ = 0;
    int sampleRate_ = 0;
    std::uint64_t samplesWritten_ = 0;
    bool formatErrorLogged_ = false;
    bool writeErrorLogged_ = false;
};

}  // namespace companion
