/*
 * Runs one event thread that the factory, its handles and its recognizers share. Create pairs a
 * recognizer with a handle, which points back to it until it is destroyed. The Raise methods go
 * through Deliver, which runs the event on that thread and reports whether it arrived. Starts and
 * stops are counted at the call, while their tasks are completed by work queued on the same
 * thread, which fixes their order against events. The factory's lock guards creation and the list
 * of handles; each handle has its own lock for its recognizer and counters.
 */
#include "tests/doubles/recognition/FakeSpeechRecognizerFactory.h"

#include <stdexcept>
#include <utility>

#include "platform/async/TaskCompletionSource.h"
#include "platform/speech/recognition/UnsupportedRecognitionLanguageError.h"

namespace companion {

// The event thread: runs queued work in order, one item at a time.
class FakeSpeechRecognizerFactory::Executor {
public:
    Executor() : thread_([this] { Run(); }) {}
    // Work already queued still runs: Run leaves its loop only when the queue is empty, and join
    // waits for that.
    ~Executor() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    void Post(std::function<void()> work) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(work));
        }
        changed_.notify_all();
    }

    // Runs the work on the thread and waits for it, unless already on the thread (then at once).
    bool RunAndWait(std::function<void()> work, std::chrono::milliseconds bound) {
        // Queueing from the event thread would wait for an item that cannot start until the
        // current one returns, so nested work runs in place.
        if (OnThread()) {
            work();
            return true;
        }
        // Shared with the queued item, because that item stays queued when the bound passes and
        // may set the flag after this call has returned.
        auto done = std::make_shared<bool>(false);
        Post([this, work = std::move(work), done] {
            work();
            {
                std::lock_guard lock(mutex_);
                *done = true;
            }
            changed_.notify_all();
        });
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, bound, [&] { return *done; });
    }

    // busy_ covers the item that has left the queue but is still running. A call from the event
    // thread cannot succeed, since the calling item itself keeps busy_ true until the bound
    // passes.
    bool WaitIdle(std::chrono::milliseconds bound) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, bound, [this] { return queue_.empty() && !busy_; });
    }

    bool OnThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        while (true) {
            changed_.wait(lock, [this] { return quit_ || !queue_.empty(); });
            if (queue_.empty()) return;
            auto work = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
            lock.unlock();
            work();
            // Drops the captures while the lock is free and before busy_ clears, so their
            // destructors may post work and WaitIdle does not return while they are still alive.
            work = nullptr;
            lock.lock();
            busy_ = false;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> queue_;  // guarded by mutex_
    bool busy_ = false;                        // guarded by mutex_
    bool quit_ = false;                        // guarded by mutex_
    // Last member, so the lock, queue and flags that Run uses exist before the thread starts.
    std::thread thread_;
};

// The recognizer itself: its events are raised through its handle.
class FakeSpeechRecognizerFactory::Handle::Recognizer final : public SpeechRecognizer {
public:
    explicit Recognizer(std::shared_ptr<Handle> handle) : handle_(std::move(handle)) {
        std::lock_guard lock(handle_->mutex_);
        handle_->recognizer_ = this;
    }
    ~Recognizer() override {
        std::unique_lock lock(handle_->mutex_);
        // Cleared under the lock first, so an event still queued finds no recognizer and is
        // skipped; only one already counted in delivering_ has to be waited for.
        handle_->recognizer_ = nullptr;
        // An event being delivered still uses the events; on the event thread it is the caller.
        if (!handle_->executor_->OnThread()) handle_->idle_.wait(lock, [this] { return handle_->delivering_ == 0; });
    }

    Task<void> StartContinuousRecognitionAsync() override {
        {
            std::lock_guard lock(handle_->mutex_);
            ++handle_->starts_;
        }
        return CompleteOnEventThread();
    }
    Task<void> StopContinuousRecognitionAsync() override {
        {
            std::lock_guard lock(handle_->mutex_);
            ++handle_->stops_;
        }
        return CompleteOnEventThread();
    }

private:
    Task<void> CompleteOnEventThread() {
        TaskCompletionSource<void> completion;
        auto task = completion.GetTask();
        // Queued even when the caller is on the event thread, so work posted earlier finishes
        // first.
        handle_->executor_->Post([completion]() mutable { completion.SetResult(); });
        return task;
    }

    std::shared_ptr<Handle> handle_;
};

FakeSpeechRecognizerFactory::Handle::Handle(std::shared_ptr<Executor> executor, SpeechConfig config,
                                            std::shared_ptr<PushAudioInputStream> stream)
    : executor_(std::move(executor)), config_(std::move(config)), stream_(std::move(stream)) {}

std::size_t FakeSpeechRecognizerFactory::Handle::StartCount() const {
    std::lock_guard lock(mutex_);
    return starts_;
}

std::size_t FakeSpeechRecognizerFactory::Handle::StopCount() const {
    std::lock_guard lock(mutex_);
    return stops_;
}

bool FakeSpeechRecognizerFactory::Handle::Alive() const {
    std::lock_guard lock(mutex_);
    return recognizer_ != nullptr;
}

bool FakeSpeechRecognizerFactory::Handle::Deliver(std::function<void(SpeechRecognizer&)> raise) {
    auto delivered = std::make_shared<bool>(false);
    const bool ran = executor_->RunAndWait(
        [this, raise = std::move(raise), delivered] {
            SpeechRecognizer* recognizer = nullptr;
            {
                std::lock_guard lock(mutex_);
                recognizer = recognizer_;
                // Counted under the same lock that reads the pointer: the destructor either clears
                // it first and the event is dropped, or sees the count and waits. A handler that
                // raises another event nests, taking the count through 1, 2, 1, 0, so a plain flag
                // would clear too early.
                if (recognizer != nullptr) ++delivering_;
            }
            if (recognizer == nullptr) return;
            raise(*recognizer);
            {
                std::lock_guard lock(mutex_);
                --delivering_;
                *delivered = true;
            }
            idle_.notify_all();
        },
        DefaultBound);
    std::lock_guard lock(mutex_);
    // The two differ when the work ran in time but found the recognizer gone: ran is true and
    // delivered stays false.
    return ran && *delivered;
}

bool FakeSpeechRecognizerFactory::Handle::RaiseSessionStarted() {
    return Deliver([](SpeechRecognizer& r) { r.SessionStarted.Raise(SessionEventArgs{"fake-session"}); });
}

bool FakeSpeechRecognizerFactory::Handle::RaiseSpeechStartDetected() {
    return Deliver([](SpeechRecognizer& r) { r.SpeechStartDetected.Raise(RecognitionEventArgs{"fake-session", {}}); });
}

bool FakeSpeechRecognizerFactory::Handle::RaiseRecognizing(std::string text, std::chrono::milliseconds duration,
                                                           ResultReason reason) {
    // The text is held by value, since the event may still run after this call gave up at the
    // bound.
    return Deliver([text = std::move(text), duration, reason](SpeechRecognizer& r) {
        r.Recognizing.Raise(SpeechRecognitionEventArgs{"fake-session", {reason, text, {}, duration}});
    });
}

bool FakeSpeechRecognizerFactory::Handle::RaiseRecognized(std::string text, ResultReason reason) {
    return Deliver([text = std::move(text), reason](SpeechRecognizer& r) {
        r.Recognized.Raise(SpeechRecognitionEventArgs{"fake-session", {reason, text, {}, {}}});
    });
}

bool FakeSpeechRecognizerFactory::Handle::RaiseSpeechEndDetected() {
    return Deliver([](SpeechRecognizer& r) { r.SpeechEndDetected.Raise(RecognitionEventArgs{"fake-session", {}}); });
}

bool FakeSpeechRecognizerFactory::Handle::RaiseCanceled(CancellationReason reason, std::string details,
                                                        CancellationErrorCode code) {
    return Deliver([reason, details = std::move(details), code](SpeechRecognizer& r) {
        r.Canceled.Raise(SpeechRecognitionCanceledEventArgs{"fake-session", reason, code, details});
    });
}

FakeSpeechRecognizerFactory::FakeSpeechRecognizerFactory() : executor_(std::make_shared<Executor>()) {}

// Lets queued events and completions finish, for at most the bound. Handles and recognizers share
// the executor, so it lives on while one of them does.
FakeSpeechRecognizerFactory::~FakeSpeechRecognizerFactory() { executor_->WaitIdle(DefaultBound); }

std::unique_ptr<SpeechRecognizer> FakeSpeechRecognizerFactory::Create(const SpeechConfig& config,
                                                                      const AudioConfig& audioConfig) {
    std::shared_ptr<Handle> handle;
    {
        std::lock_guard lock(mutex_);
        // Forced failures come before the language check, and a Create that throws here adds no
        // handle, so CreatedCount leaves it out. After FailCreation with a count of 2, two calls
        // throw and the third goes on.
        if (failuresLeft_ > 0) {
            --failuresLeft_;
            throw std::runtime_error(failure_);
        }
        if (!unsupportedLanguage_.empty() && config.SpeechRecognitionLanguage == unsupportedLanguage_) {
            throw UnsupportedRecognitionLanguageError("no model for " + unsupportedLanguage_);
        }
        // The constructor is private and open to this factory as a friend, so make_shared could
        // not call it.
        handle = std::shared_ptr<Handle>(new Handle(executor_, config, audioConfig.Stream));
        handles_.push_back(handle);
    }
    return std::make_unique<Handle::Recognizer>(handle);
}

void FakeSpeechRecognizerFactory::SetUnsupportedLanguage(std::string language) {
    std::lock_guard lock(mutex_);
    unsupportedLanguage_ = std::move(language);
}

void FakeSpeechRecognizerFactory::FailCreation(std::string message, int count) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(message);
    // Replaces what was left of an earlier call rather than adding to it.
    failuresLeft_ = count;
}

std::size_t FakeSpeechRecognizerFactory::CreatedCount() const {
    std::lock_guard lock(mutex_);
    return handles_.size();
}

std::shared_ptr<FakeSpeechRecognizerFactory::Handle> FakeSpeechRecognizerFactory::Recognizer(std::size_t index) const {
    std::lock_guard lock(mutex_);
    return index < handles_.size() ? handles_[index] : nullptr;
}

std::shared_ptr<FakeSpeechRecognizerFactory::Handle> FakeSpeechRecognizerFactory::Latest() const {
    std::lock_guard lock(mutex_);
    return handles_.empty() ? nullptr : handles_.back();
}

bool FakeSpeechRecognizerFactory::WaitIdle(std::chrono::milliseconds bound) const { return executor_->WaitIdle(bound); }

bool FakeSpeechRecognizerFactory::OnEventThread() const { return executor_->OnThread(); }

}  // namespace companion
