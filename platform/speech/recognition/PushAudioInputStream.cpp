/*
 * Keeps written audio in one vector and hands it out in order. Writers append at the back, while
 * reads only advance an offset, so bytes are not shifted on each read. The buffer, offset and
 * closed flag change under one mutex, and each change a blocked reader waits for is followed by a
 * notification.
 */
#include "platform/speech/recognition/PushAudioInputStream.h"

#include <algorithm>
#include <cstring>

namespace companion {

PushAudioInputStream::PushAudioInputStream(AudioStreamFormat format) : format_(format) {}

std::shared_ptr<PushAudioInputStream> PushAudioInputStream::Create() {
    return std::make_shared<PushAudioInputStream>();
}

std::shared_ptr<PushAudioInputStream> PushAudioInputStream::Create(AudioStreamFormat format) {
    return std::make_shared<PushAudioInputStream>(format);
}

bool PushAudioInputStream::Write(std::span<const std::uint8_t> bytes) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        if (bytes.empty()) return true;
        // Drop what was read before growing, so a stream read as fast as it is written stays small.
        if (readOffset_ > 0 && readOffset_ >= buffer_.size() / 2) {
            // Erasing waits until at least half the buffer was read, so the bytes moved never
            // outnumber those dropped: with 10 bytes held and 6 read, 4 move.
            buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(readOffset_));
            readOffset_ = 0;
        }
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    }
    changed_.notify_all();
    return true;
}

void PushAudioInputStream::Close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}

bool PushAudioInputStream::IsClosed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

std::size_t PushAudioInputStream::Read(std::span<std::uint8_t> out, std::stop_token stop) {
    if (out.empty()) return 0;
    std::unique_lock lock(mutex_);
    // Closing only ends the wait; bytes still buffered are handed out first, and 0 follows once
    // they are gone. A triggered stop also falls through here, so bytes that are present are still
    // returned.
    changed_.wait(lock, stop, [this] { return readOffset_ < buffer_.size() || closed_; });
    return TakeLocked(out);
}

std::size_t PushAudioInputStream::ReadAvailable(std::span<std::uint8_t> out) {
    std::lock_guard lock(mutex_);
    return TakeLocked(out);
}

std::size_t PushAudioInputStream::BufferedBytes() const {
    std::lock_guard lock(mutex_);
    return buffer_.size() - readOffset_;
}

// The caller must hold the mutex.
std::size_t PushAudioInputStream::TakeLocked(std::span<std::uint8_t> out) {
    const std::size_t count = std::min(out.size(), buffer_.size() - readOffset_);
    if (count == 0) return 0;
    std::memcpy(out.data(), buffer_.data() + readOffset_, count);
    readOffset_ += count;
    if (readOffset_ == buffer_.size()) {
        buffer_.clear();
        readOffset_ = 0;
    }
    return count;
}

}  // namespace companion
