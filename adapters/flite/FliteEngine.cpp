/*
 * Runs speech jobs in order on one worker thread and lends out flite voices under a lock shared by
 * the whole process. Post and Work share a queue owned by both the engine and its thread, so it
 * outlives the engine if the thread is detached. LockVoice starts flite on first use, finds or
 * registers the voice and returns with the mutex still held.
 */
#include "adapters/flite/FliteEngine.h"

extern "C" {
#include <flite/flite.h>
// Declared by hand because flite.h does not declare the voices' register functions; they need C
// linkage to match the libraries' symbols.
cst_voice* register_cmu_us_slt(const char* voxdir);
cst_voice* register_cmu_us_rms(const char* voxdir);
cst_voice* register_cmu_us_awb(const char* voxdir);
}

#include <exception>
#include <string>
#include <utility>

#include "platform/log/Log.h"
#include "platform/speech/ssml/SsmlReader.h"

namespace companion {

namespace {

std::mutex& GlobalMutex() {
    static std::mutex mutex;
    return mutex;
}

struct Voices {
    bool initialised = false;
    // Null means not registered yet.
    cst_voice* slt = nullptr;
    cst_voice* rms = nullptr;
    cst_voice* awb = nullptr;
};

Voices& Registered() {  // guarded by GlobalMutex()
    static Voices voices;
    return voices;
}

}  // namespace

FliteEngine::FliteEngine() : queue_(std::make_shared<Queue>()) {
    worker_ = std::thread(&FliteEngine::Work, queue_);
    workerId_ = worker_.get_id();
}

FliteEngine::~FliteEngine() {
    {
        std::lock_guard lock(queue_->mutex);
        queue_->closed = true;
    }
    queue_->wake.notify_all();
    // Joining from the worker itself would throw, so when a job releases the last owner the thread
    // is detached instead.
    if (IsWorkerThread()) {
        worker_.detach();
    } else {
        worker_.join();
    }
}

void FliteEngine::Post(std::function<void()> job) {
    {
        std::lock_guard lock(queue_->mutex);
        queue_->jobs.push_back(std::move(job));
    }
    queue_->wake.notify_one();
}

void FliteEngine::Work(std::shared_ptr<Queue> queue) {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(queue->mutex);
            queue->wake.wait(lock, [&] { return queue->closed || !queue->jobs.empty(); });
            // Reached with an empty queue only once closed, so jobs posted before closing still
            // run.
            if (queue->jobs.empty()) return;
            job = std::move(queue->jobs.front());
            queue->jobs.pop_front();
        }
        try {
            job();
        } catch (...) {
            Log::UnhandledError(std::current_exception());
        }
    }
}

// The caller must keep the returned lock while it uses the voice. An unknown name still returns
// the lock but leaves `voice` null, so the pointer has to be tested. A registration that yields
// null is tried again at the next call.
std::unique_lock<std::mutex> FliteEngine::LockVoice(std::string_view name, cst_voice_struct*& voice) {
    std::unique_lock lock(GlobalMutex());
    Voices& voices = Registered();
    if (!voices.initialised) {
        flite_init();
        voices.initialised = true;
    }
    // Registered on first use: each voice's data is loaded (and kept for the process) only when an
    // avatar speaks with it.
    voice = nullptr;
    if (name == "cmu_us_slt") {
        if (voices.slt == nullptr) voices.slt = register_cmu_us_slt(nullptr);
        voice = voices.slt;
    } else if (name == "cmu_us_rms") {
        if (voices.rms == nullptr) voices.rms = register_cmu_us_rms(nullptr);
        voice = voices.rms;
    } else if (name == "cmu_us_awb") {
        if (voices.awb == nullptr) voices.awb = register_cmu_us_awb(nullptr);
        voice = voices.awb;
    }
    return lock;
}

}  // namespace companion
