#pragma once
// FakeSpeechRecognizerFactory: a SpeechRecognizerFactory for tests whose recognizers raise their
// events from a thread of the factory's own, as a client library does, while the test scripts what
// they hear. Each recognizer it makes gets a Handle, kept by the factory past the recognizer's end:
// - the handle's Raise... calls deliver one event on the event thread and wait (with a bound)
//   until its handlers have returned; they return false when the recognizer is gone or the bound
//   passed;
// - starts and stops are counted and their tasks complete on the event thread, after the event
//   being delivered (so a stop asked for from a handler completes after that handler);
// - WaitIdle waits until the event thread has nothing left to do.
// The configuration and the audio stream each recognizer was made with are kept; FailCreation
// makes the next Create calls throw.
//
// Thread rules: every method may be called from any thread. Events are never raised while a lock
// of the fake is held, so a handler may call back into the recognizer. A recognizer destroyed on
// another thread waits for an event being delivered to finish.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/speech/recognition/SpeechRecognizerFactory.h"

namespace companion {

class FakeSpeechRecognizerFactory final : public SpeechRecognizerFactory {
    class Executor;

public:
    static constexpr std::chrono::milliseconds DefaultBound{10000};

    class Handle {
    public:
        std::size_t StartCount() const;
        std::size_t StopCount() const;
        bool Alive() const;
        const SpeechConfig& Config() const { return config_; }
        const std::shared_ptr<PushAudioInputStream>& Stream() const { return stream_; }

        bool RaiseSessionStarted();
        bool RaiseSpeechStartDetected();
        // A partial result; its duration is the length of the hypothesis so far.
        bool RaiseRecognizing(std::string text, std::chrono::milliseconds duration,
                              ResultReason reason = ResultReason::RecognizingSpeech);
        bool RaiseRecognized(std::string text, ResultReason reason = ResultReason::RecognizedSpeech);
        bool RaiseSpeechEndDetected();
        bool RaiseCanceled(CancellationReason reason, std::string details = {},
                           CancellationErrorCode code = CancellationErrorCode::NoError);

    private:
        friend class FakeSpeechRecognizerFactory;
        class Recognizer;

        Handle(std::shared_ptr<Executor> executor, SpeechConfig config, std::shared_ptr<PushAudioInputStream> stream);
        bool Deliver(std::function<void(SpeechRecognizer&)> raise);

        std::shared_ptr<Executor> executor_;
        const SpeechConfig config_;
        const std::shared_ptr<PushAudioInputStream> stream_;
        mutable std::mutex mutex_;
        std::condition_variable idle_;
        SpeechRecognizer* recognizer_ = nullptr;  // guarded by mutex_; null once destroyed
        int delivering_ = 0;                      // guarded by mutex_
        std::size_t starts_ = 0;                  // guarded by mutex_
        std::size_t stops_ = 0;                   // guarded by mutex_
    };

    FakeSpeechRecognizerFactory();
    ~FakeSpeechRecognizerFactory() override;
    FakeSpeechRecognizerFactory(const FakeSpeechRecognizerFactory&) = delete;
    FakeSpeechRecognizerFactory& operator=(const FakeSpeechRecognizerFactory&) = delete;

    std::unique_ptr<SpeechRecognizer> Create(const SpeechConfig& config, const AudioConfig& audioConfig) override;

    // The next `count` Create calls throw std::runtime_error with the message.
    void FailCreation(std::string message, int count = 1);
    // Every Create for this language throws UnsupportedRecognitionLanguageError, as an engine
    // without a model for it does.
    void SetUnsupportedLanguage(std::string language);

    std::size_t CreatedCount() const;
    // The handle of the index-th recognizer made (from 0), or of the latest; null when none.
    std::shared_ptr<Handle> Recognizer(std::size_t index) const;
    std::shared_ptr<Handle> Latest() const;

    // Waits until the event thread has run everything queued; false when the bound passed.
    bool WaitIdle(std::chrono::milliseconds bound = DefaultBound) const;
    // True on the thread that raises the events.
    bool OnEventThread() const;

private:
    std::shared_ptr<Executor> executor_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Handle>> handles_;  // guarded by mutex_
    std::string failure_;                           // guarded by mutex_
    int failuresLeft_ = 0;                          // guarded by mutex_
    std::string unsupportedLanguage_;               // guarded by mutex_
};

}  // namespace companion
