#pragma once
// The one thread that drives espeak-ng for a set of synthesizers, and the guard of espeak-ng's
// global state. espeak-ng keeps its voice, parameters and output callback in process-wide
// variables, so every call into it runs on an engine's worker thread while holding a lock shared by
// all engines of the process; two engines never interleave inside espeak-ng.
//
// Jobs run in the order they were posted. An engine is shared (std::shared_ptr) by the factory and
// the synthesizers it made; when the last owner lets go, the worker finishes the queued jobs and
// ends. Letting go from inside a job (the worker itself) is allowed: the thread then finishes on its
// own, detached.
//
// Thread rules: Post and IsWorkerThread may be called from any thread; LockInitialised is for the
// engines' jobs (and OutputSampleRate for anyone).

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace companion {

class EspeakEngine {
public:
    EspeakEngine();
    ~EspeakEngine();
    EspeakEngine(const EspeakEngine&) = delete;
    EspeakEngine& operator=(const EspeakEngine&) = delete;

    void Post(std::function<void()> job);
    bool IsWorkerThread() const { return std::this_thread::get_id() == workerId_; }

    // Locks espeak-ng's global state for the caller and makes sure espeak-ng is initialised, in
    // synchronous output mode. Throws std::runtime_error with espeak-ng's message when it cannot
    // start (its data missing, for instance); a later call tries again.
    static std::unique_lock<std::mutex> LockInitialised();
    // espeak-ng's output rate in samples per second; only valid under LockInitialised.
    static int SampleRate();
    // The same, for anyone: starts espeak-ng if needed (throwing as LockInitialised does).
    static int OutputSampleRate();

private:
    struct Queue {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> jobs;  // guarded by mutex
        bool closed = false;                     // guarded by mutex
    };

    static void Work(std::shared_ptr<Queue> queue);

    std::shared_ptr<Queue> queue_;
    std::thread worker_;
    std::thread::id workerId_;
};

}  // namespace companion
