/*
 * Gives the speech tests their input, their fake answers and a way to wait for results that arrive
 * on other threads. Audio and Wav build sound in memory, Reply fills in an HTTP answer, and Await
 * and RecognizerEvents::WaitFor block for at most 20 seconds, so a hang becomes a failed test.
 * RecognizerEvents turns callbacks into strings under one mutex, which lets a test compare a whole
 * session with a plain list.
 */
#pragma once
// Helpers of the OpenAI-compatible speech tests: audio for the push stream, a recorder of a
// recognizer's events, the answers of the fake servers, and bounded waits on tasks.

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/async/Subscription.h"
#include "platform/async/Task.h"
#include "platform/speech/recognition/SpeechRecognizer.h"
#include "tests/support/LoopbackHttpServer.h"

namespace companion::test {

// The two keys differ, so a test can tell which one was sent to a server.
inline constexpr const char* SpeechKey = "sk-speech-server-0123456789";
inline constexpr const char* TranscriptionKey = "sk-transcription-server-9876543210";

// 16 kHz 16-bit mono PCM: a tone stands for speech, zeros for silence.
inline std::vector<std::uint8_t> Audio(std::chrono::milliseconds length, bool tone) {
    // 16 samples make a millisecond at 16 kHz: 200 ms gives 3200 samples, or 6400 bytes.
    const std::size_t samples = static_cast<std::size_t>(length.count()) * 16;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(samples * 2);
    for (std::size_t i = 0; i < samples; ++i) {
        const auto value =
            tone ? static_cast<std::int16_t>(8000.0 * std::sin(2.0 * 3.14159265 * 440.0 * i / 16000.0)) : 0;
        // Low byte first. The cast to unsigned keeps the bit pattern of negative samples, so -2
        // becomes 0xFFFE and is written as FE FF.
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) >> 8));
    }
    return bytes;
}

// A RIFF/WAVE file of `samples` 16-bit mono samples at `rate`, its sizes as a streaming writer
// leaves them when `streamed`.
inline std::string Wav(int rate, std::size_t samples, bool streamed = false) {
    // Appends the lowest `bytes` bytes of the value in little-endian order, so 16 written as 4
    // bytes is 10 00 00 00.
    auto put = [](std::string& out, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    const auto data = static_cast<std::uint32_t>(samples * 2);
    std::string file = "RIFF";
    // The RIFF size leaves out its own 8 leading bytes, so it is the 44-byte header less 8, plus
    // the data: 2400 samples give 4800 + 36 = 4836.
    put(file, streamed ? 0xFFFFFFFFu : data + 36u, 4);
    file += "WAVEfmt ";
    // The format block has 16 bytes: PCM, one channel, the rate, bytes per second, bytes per frame
    // and bits per sample. With 16-bit mono a frame has 2 bytes, hence rate * 2.
    put(file, 16, 4);
    put(file, 1, 2);
    put(file, 1, 2);
    put(file, static_cast<std::uint32_t>(rate), 4);
    put(file, static_cast<std::uint32_t>(rate * 2), 4);
    put(file, 2, 2);
    put(file, 16, 2);
    file += "data";
    put(file, streamed ? 0xFFFFFFFFu : data, 4);
    for (std::size_t i = 0; i < samples; ++i) {
        put(file, static_cast<std::uint16_t>(static_cast<std::int16_t>(1000.0 * std::sin(0.05 * i))), 2);
    }
    return file;
}

// Sets only the common parts of an answer; tests add headers, a delay or a cut connection to the
// result.
inline LoopbackHttpServer::Answer Reply(int status, const std::string& body, const std::string& contentType) {
    LoopbackHttpServer::Answer answer;
    answer.status = status;
    answer.body = body;
    answer.contentType = contentType;
    return answer;
}

template <class T>
T Await(Task<T> task) {
    // Throwing ends the test with a failure, where a wait without a limit would block the whole
    // run.
    if (!task.Wait(std::chrono::seconds(20))) throw std::runtime_error("the task did not complete in time");
    return std::move(task).Get();
}

// Overload resolution prefers this function to the template for Task<void>, which has no value to
// hand back.
inline void Await(Task<void> task) {
    if (!task.Wait(std::chrono::seconds(20))) throw std::runtime_error("the task did not complete in time");
}

// Every event of a recognizer, in order. Made before the recognizer, so it outlives its thread.
class RecognizerEvents {
public:
    // Subscribes to the recognizer's events; the handlers keep a pointer to this object. A text or
    // a reason follows the name after a colon, so tests can match the name alone or the whole
    // string.
    void Attach(SpeechRecognizer& recognizer) {
        subscriptions_.push_back(
            recognizer.SessionStarted.Subscribe([this](const SessionEventArgs&) { Add("SessionStarted"); }));
        subscriptions_.push_back(
            recognizer.SessionStopped.Subscribe([this](const SessionEventArgs&) { Add("SessionStopped"); }));
        subscriptions_.push_back(recognizer.SpeechStartDetected.Subscribe(
            [this](const RecognitionEventArgs&) { Add("SpeechStartDetected"); }));
        subscriptions_.push_back(
            recognizer.SpeechEndDetected.Subscribe([this](const RecognitionEventArgs&) { Add("SpeechEndDetected"); }));
        subscriptions_.push_back(recognizer.Recognizing.Subscribe(
            [this](const SpeechRecognitionEventArgs& e) { Add("Recognizing:" + e.Result.Text); }));
        subscriptions_.push_back(recognizer.Recognized.Subscribe([this](const SpeechRecognitionEventArgs& e) {
            Add(std::string(e.Result.Reason == ResultReason::NoMatch ? "NoMatch:" : "Recognized:") + e.Result.Text);
        }));
        subscriptions_.push_back(recognizer.Canceled.Subscribe([this](const SpeechRecognitionCanceledEventArgs& e) {
            {
                // The details are stored before the Canceled entry is added, so a test that has
                // seen the entry can read them. The lock ends with this block because Add takes
                // the same mutex, which can't be locked twice by one thread.
                std::lock_guard lock(mutex_);
                details_ = e.ErrorDetails;
            }
            Add("Canceled:" + std::string(CancellationReasonName(e.Reason)) + ":" +
                std::string(CancellationErrorCodeName(e.ErrorCode)));
        }));
    }
    // Waits (bounded) until `count` events starting with `kind` were seen.
    bool WaitFor(const std::string& kind, std::size_t count = 1) {
        std::unique_lock lock(mutex_);
        // The count covers entries recorded since the last Clear, so an event that came before the
        // call is not missed. Matching is by prefix: "Recognized:Hola" finds the full sentence.
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return Count(kind) >= count; });
    }
    std::vector<std::string> All() {
        std::lock_guard lock(mutex_);
        return kinds_;
    }
    std::string Details() {
        std::lock_guard lock(mutex_);
        return details_;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        kinds_.clear();
        details_.clear();
    }

private:
    // Takes no lock itself; the caller must hold the mutex, as the wait in WaitFor does when it
    // evaluates its condition.
    std::size_t Count(const std::string& kind) const {
        std::size_t count = 0;
        for (const auto& seen : kinds_)
            if (seen.starts_with(kind)) ++count;
        return count;
    }
    void Add(std::string kind) {
        {
            std::lock_guard lock(mutex_);
            kinds_.push_back(std::move(kind));
        }
        // Notifies after the lock is released, so a woken waiter needn't block on the mutex this
        // thread still holds.
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> kinds_;  // guarded by mutex_
    std::string details_;             // guarded by mutex_
    std::vector<Subscription> subscriptions_;
};

}  // namespace companion::test
