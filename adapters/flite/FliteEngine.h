#pragma once
// The one thread that drives flite for a set of synthesizers, and the guard of flite's state. A
// flite voice keeps the features of the line being spoken (pitch, pace, the streaming callback) in
// itself, and flite's voices are registered once per process, so every synthesis runs on an
// engine's worker thread holding a lock shared by all engines of the process.
//
// Jobs run in the order they were posted. An engine is shared (std::shared_ptr) by the factory and
// the synthesizers it made; when the last owner lets go, the worker finishes the queued jobs and
// ends (detached when that happens on the worker itself).
//
// Thread rules: Post and IsWorkerThread from any thread; LockVoice from the engines' jobs.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

struct cst_voice_struct;

namespace companion {

class FliteEngine {
public:
    FliteEngine();
    ~FliteEngine();
    FliteEngine(const FliteEngine&) = delete;
    FliteEngine& operator=(const FliteEngine&) = delete;

    void Post(std::function<void()> job);
    bool IsWorkerThread() const { return std::this_thread::get_id() == workerId_; }

    // Locks flite for the caller and hands out the voice of that name, registering flite and the
    // voice the first time. Null (still locked) for a name flite does not have.
    static std::unique_lock<std::mutex> LockVoice(std::string_view name, cst_voice_struct*& voice);
    // The rate flite's voices speak at (all three are 16 kHz voices).
    static constexpr int SampleRate = 16000;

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
