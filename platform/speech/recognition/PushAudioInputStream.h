#pragma once
// The audio input of a recognizer that the app feeds: the app writes raw PCM bytes in the declared
// format as they are recorded; the recognizer reads them on its own thread, in order. Closing the
// stream tells the recognizer that no more audio will come: once it has read what was written it
// sees the end of the stream.
//
// The stream keeps every byte written until it is read, so a recognizer that has not started yet
// still gets the audio from the start of the press.
//
// Thread rules: every method may be called from any thread; one writer and one reader are the
// intended use. Write and Close never block. Read blocks until bytes are there, the stream is
// closed, or the given stop token is triggered.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <stop_token>
#include <vector>

#include "platform/speech/recognition/AudioStreamFormat.h"

namespace companion {

class PushAudioInputStream {
public:
    explicit PushAudioInputStream(AudioStreamFormat format = AudioStreamFormat::GetDefaultInputFormat());
    PushAudioInputStream(const PushAudioInputStream&) = delete;
    PushAudioInputStream& operator=(const PushAudioInputStream&) = delete;

    // A stream with the default input format.
    static std::shared_ptr<PushAudioInputStream> Create();
    static std::shared_ptr<PushAudioInputStream> Create(AudioStreamFormat format);

    const AudioStreamFormat& Format() const { return format_; }

    // Appends the bytes. False, and nothing kept, once the stream is closed.
    bool Write(std::span<const std::uint8_t> bytes);
    // No more audio will come; later writes are refused. Closing twice is harmless.
    void Close();
    bool IsClosed() const;

    // Reader side. Copies up to out.size() bytes into out, waiting until at least one byte is there;
    // 0 when the stream is closed and empty, or when stop was requested before a byte arrived.
    std::size_t Read(std::span<std::uint8_t> out, std::stop_token stop);
    // Copies what is there now without waiting; 0 when nothing is buffered.
    std::size_t ReadAvailable(std::span<std::uint8_t> out);
    // Bytes written and not yet read.
    std::size_t BufferedBytes() const;

private:
    std::size_t TakeLocked(std::span<std::uint8_t> out);

    const AudioStreamFormat format_;
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::vector<std::uint8_t> buffer_;  // guarded by mutex_; bytes before readOffset_ were read
    std::size_t readOffset_ = 0;        // guarded by mutex_
    bool closed_ = false;               // guarded by mutex_
};

}  // namespace companion
