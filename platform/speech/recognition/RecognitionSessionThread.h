#pragma once
// The thread of a continuous recognizer and the life of its recognition sessions, apart from what
// a session does. A recognizer keeps one as a member and gives it a Body, which holds what the
// recognizer does on the thread. The thread calls the body's Prepare once, then for each start:
// takes a new id from NextSessionId, raises SessionStarted, completes the start's tasks, runs
// RunSession until it returns, raises SessionStopped and only then completes the stop's tasks.
// Start and Stop are what the recognizer's StartContinuousRecognitionAsync and
// StopContinuousRecognitionAsync return:
// - a start while a session runs completes at once; a start while a session is stopping (asked to
//   stop, or ended by itself and not yet past SessionStopped) begins the next session after it;
// - a stop requests the session's stop token and completes after SessionStopped, also when it is
//   asked for as the session ends by itself; a stop while no session runs completes at once, and
//   calls off a start that has not begun yet (that start's tasks complete without a session).
//
// Thread rules: Start, Stop and Quit may be called from any thread, also from a handler on the
// thread; the tasks complete on the thread (or at once when there is nothing to do). The body's
// hooks run on the thread, one at a time, and raise events only through Body::Raise, which raises
// through the owner while it lives: Quit (also called by the destructor) clears the owner and stops
// the session, so no event is raised from then on, and the thread ends with every waiting task
// completed. A handler's exception goes to Log::UnhandledError and the session goes on. The thread
// holds the body, so the owner may be destroyed from one of its own handlers: the destructor then
// only lets the thread go, and the thread finishes that handler and ends without raising more.
// Destroyed on any other thread, the destructor waits for the thread, so once it has returned no
// handler is running or will run.

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "platform/async/Task.h"
#include "platform/async/TaskCompletionSource.h"
#include "platform/log/Log.h"
#include "platform/speech/recognition/SpeechRecognizer.h"

namespace companion {

class RecognitionSessionThread {
public:
    // What a recognizer does on the thread; its own members are the thread's alone. One body
    // serves one RecognitionSessionThread.
    class Body {
    public:
        Body() = default;
        Body(const Body&) = delete;
        Body& operator=(const Body&) = delete;
        virtual ~Body() = default;

    protected:
        // The id of the session in progress, for the events the body raises.
        const std::string& SessionId() const { return sessionId_; }

        // True once Quit was called: for work that a stop lets finish but a quit may drop.
        bool Quitting() const;

        // Calls raising(owner) while the owner lives; a handler's exception is logged, not thrown.
        template <class Raising>
        void Raise(Raising&& raising) {
            SpeechRecognizer* const owner = Owner();
            if (owner == nullptr) return;
            try {
                raising(*owner);
            } catch (...) {
                // A handler's failure is the app's; the recognizer goes on with the next event.
                Log::UnhandledError(std::current_exception());
            }
        }

    private:
        friend class RecognitionSessionThread;

        // Once, before the first session (such as loading a model, so that a start never waits for
        // it on the caller's thread). Failures are for the sessions to report.
        virtual void Prepare() {}
        // The id the next session's events carry.
        virtual std::string NextSessionId() = 0;
        // One session, between SessionStarted and SessionStopped. It returns once `stop` is
        // requested (by a stop or by Quit) and what the stop lets finish is done, or when the
        // session ends by itself. It must not throw.
        virtual void RunSession(const std::stop_token& stop) = 0;

        SpeechRecognizer* Owner() const;
        void Attach(SpeechRecognizer& owner);
        void Run();
        Task<void> Start();
        Task<void> Stop();
        void Quit();

        mutable std::mutex mutex_;
        std::condition_variable changed_;
        SpeechRecognizer* owner_ = nullptr;                     // guarded by mutex_
        bool quit_ = false;                                     // guarded by mutex_
        bool startPending_ = false;                             // guarded by mutex_
        bool running_ = false;                                  // guarded by mutex_
        std::stop_source session_;                              // guarded by mutex_
        std::vector<TaskCompletionSource<void>> startWaiters_;  // guarded by mutex_
        std::vector<TaskCompletionSource<void>> stopWaiters_;   // guarded by mutex_
        std::string sessionId_;                                 // the thread's own
    };

    // Starts the thread, which raises the events of `owner`. Throws std::invalid_argument for a
    // null body.
    RecognitionSessionThread(SpeechRecognizer& owner, std::shared_ptr<Body> body);
    // Quits; waits for the thread, unless called on it.
    ~RecognitionSessionThread();
    RecognitionSessionThread(const RecognitionSessionThread&) = delete;
    RecognitionSessionThread& operator=(const RecognitionSessionThread&) = delete;

    // Completes once the session has started (at once when one runs, or after Quit).
    Task<void> Start();
    // Completes once the session has stopped, after its SessionStopped (at once when none runs).
    Task<void> Stop();
    // No event is raised from now on; the session is asked to stop and the thread ends after it.
    // The destructor calls it; an owner that must stop the events earlier may call it first.
    void Quit();

private:
    std::shared_ptr<Body> body_;
    std::thread thread_;
};

}  // namespace companion
