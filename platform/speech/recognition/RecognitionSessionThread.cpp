/*
 * Runs recognition sessions one after another on a single thread, driven by flags that Start, Stop
 * and Quit set under the body's mutex. A start queues a waiter and wakes Run, which marks the
 * session running, raises its events around RunSession and completes the queued waiters. A stop
 * reaches the session through its stop token instead. Waiters are completed and events raised with
 * the mutex released, so code that runs from them can call Start or Stop again.
 */
#include "platform/speech/recognition/RecognitionSessionThread.h"

#include <stdexcept>
#include <utility>

namespace companion {

bool RecognitionSessionThread::Body::Quitting() const {
    std::lock_guard lock(mutex_);
    return quit_;
}

SpeechRecognizer* RecognitionSessionThread::Body::Owner() const {
    std::lock_guard lock(mutex_);
    return owner_;
}

void RecognitionSessionThread::Body::Attach(SpeechRecognizer& owner) {
    std::lock_guard lock(mutex_);
    owner_ = &owner;
}

Task<void> RecognitionSessionThread::Body::Start() {
    std::unique_lock lock(mutex_);
    // A running session that was asked to stop does not count as started, so the call queues a
    // start for the session after it.
    if (quit_ || (running_ && !session_.stop_requested() && !startPending_)) return Task<void>::FromResult();
    TaskCompletionSource<void> started;
    auto task = started.GetTask();
    startWaiters_.push_back(started);
    startPending_ = true;
    lock.unlock();
    changed_.notify_all();
    return task;
}

Task<void> RecognitionSessionThread::Body::Stop() {
    std::vector<TaskCompletionSource<void>> abandoned;
    std::unique_lock lock(mutex_);
    // A start that has not begun yet is simply called off.
    if (startPending_) {
        // Clearing the flag calls off a queued start even while an earlier session is still
        // stopping; its waiters complete without a session of their own.
        startPending_ = false;
        abandoned.swap(startWaiters_);
    }
    if (!running_) {
        lock.unlock();
        for (auto& waiter : abandoned) waiter.TrySetResult();
        return Task<void>::FromResult();
    }
    TaskCompletionSource<void> stopped;
    auto task = stopped.GetTask();
    stopWaiters_.push_back(stopped);
    session_.request_stop();
    lock.unlock();
    for (auto& waiter : abandoned) waiter.TrySetResult();
    return task;
}

void RecognitionSessionThread::Body::Quit() {
    {
        std::lock_guard lock(mutex_);
        owner_ = nullptr;
        quit_ = true;
        session_.request_stop();
    }
    changed_.notify_all();
}

void RecognitionSessionThread::Body::Run() {
    Prepare();
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return quit_ || startPending_; });
        if (quit_) break;
        startPending_ = false;
        running_ = true;
        // A stop source cannot be reset once triggered, so each session gets a new one. It is
        // replaced under the lock that sets running_, so a Stop or Quit from here on reaches this
        // session.
        session_ = std::stop_source();
        const std::stop_token stop = session_.get_token();
        auto started = std::exchange(startWaiters_, {});
        lock.unlock();

        sessionId_ = NextSessionId();
        Raise([this](SpeechRecognizer& owner) { owner.SessionStarted.Raise(SessionEventArgs{sessionId_}); });
        for (auto& waiter : started) waiter.TrySetResult();
        RunSession(stop);

        // The session is over but still running until SessionStopped is out: a stop asked for now
        // completes after it, and a start asked for now begins the next session.
        lock.lock();
        // Without this, a session that ended by itself would still look active, and a Start would
        // complete at once with no session to follow.
        session_.request_stop();
        lock.unlock();
        Raise([this](SpeechRecognizer& owner) { owner.SessionStopped.Raise(SessionEventArgs{sessionId_}); });
        lock.lock();
        // Clearing the flag and taking the waiters under one lock leaves no gap: a Stop either
        // joins this list or sees that nothing runs.
        running_ = false;
        auto stopped = std::exchange(stopWaiters_, {});
        lock.unlock();
        for (auto& waiter : stopped) waiter.TrySetResult();
        lock.lock();
    }
    // After a quit, starts that never began are completed too, so no caller waits forever.
    auto started = std::exchange(startWaiters_, {});
    auto stopped = std::exchange(stopWaiters_, {});
    lock.unlock();
    for (auto& waiter : started) waiter.TrySetResult();
    for (auto& waiter : stopped) waiter.TrySetResult();
}

RecognitionSessionThread::RecognitionSessionThread(SpeechRecognizer& owner, std::shared_ptr<Body> body)
    : body_(std::move(body)) {
    if (body_ == nullptr) throw std::invalid_argument("RecognitionSessionThread needs a body.");
    // The owner is set before the thread exists, so the first event already finds it.
    body_->Attach(owner);
    // The thread holds the body, so it outlives this object when the owner is destroyed on it.
    thread_ = std::thread([body = body_] { body->Run(); });
}

RecognitionSessionThread::~RecognitionSessionThread() {
    body_->Quit();
    // A thread cannot join itself, and destroying a joinable std::thread ends the program, so it
    // is detached here.
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();
    } else {
        thread_.join();
    }
}

Task<void> RecognitionSessionThread::Start() { return body_->Start(); }

Task<void> RecognitionSessionThread::Stop() { return body_->Stop(); }

void RecognitionSessionThread::Quit() { body_->Quit(); }

}  // namespace companion
