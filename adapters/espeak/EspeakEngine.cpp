/*
 * Runs posted jobs one after another on a worker thread and hands out the process-wide lock under
 * which espeak-ng is started and used. Post appends to a queue that Work drains without holding
 * that global lock; a job that needs espeak-ng takes it through LockInitialised and keeps it for
 * as long as it holds the returned object. Engine and thread both own the queue, so a detached
 * worker can still use it after the engine is gone.
 */
#include "adapters/espeak/EspeakEngine.h"

#include <espeak-ng/espeak_ng.h>

#include <exception>
#include <stdexcept>
#include <utility>

#include "platform/log/Log.h"
#include "platform/speech/ssml/SsmlReader.h"

namespace companion {

namespace {

std::mutex& GlobalMutex() {
    static std::mutex mutex;
    return mutex;
}

bool initialised = false;  // guarded by GlobalMutex()
int sampleRate = 0;        // guarded by GlobalMutex()

std::string StatusMessage(espeak_ng_STATUS status) {
    char buffer[512] = {};
    espeak_ng_GetStatusCodeMessage(status, buffer, sizeof buffer);
    return buffer;
}

}  // namespace

EspeakEngine::EspeakEngine() : queue_(std::make_shared<Queue>()) {
    worker_ = std::thread(&EspeakEngine::Work, queue_);
    workerId_ = worker_.get_id();
}

EspeakEngine::~EspeakEngine() {
    {
        std::lock_guard lock(queue_->mutex);
        queue_->closed = true;
    }
    queue_->wake.notify_all();
    // A thread cannot join itself: std::thread::join would throw, and a throw out of a destructor
    // ends the process.
    if (IsWorkerThread()) {
        worker_.detach();
    } else {
        worker_.join();
    }
}

void EspeakEngine::Post(std::function<void()> job) {
    {
        std::lock_guard lock(queue_->mutex);
        queue_->jobs.push_back(std::move(job));
    }
    queue_->wake.notify_one();
}

void EspeakEngine::Work(std::shared_ptr<Queue> queue) {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(queue->mutex);
            queue->wake.wait(lock, [&] { return queue->closed || !queue->jobs.empty(); });
            // Being closed does not end the loop by itself. With three jobs queued at closing, all
            // three still run, and only the wait after them finds the queue empty and returns.
            if (queue->jobs.empty()) return;
            job = std::move(queue->jobs.front());
            queue->jobs.pop_front();
        }
        // The queue mutex is released by now, so a job may call Post. An exception leaving the
        // thread function would terminate the process, hence the catch-all.
        try {
            job();
        } catch (...) {
            Log::UnhandledError(std::current_exception());
        }
    }
}

std::unique_lock<std::mutex> EspeakEngine::LockInitialised() {
    std::unique_lock lock(GlobalMutex());
    if (!initialised) {
        espeak_ng_InitializePath(nullptr);
        espeak_ng_ERROR_CONTEXT context = nullptr;
        espeak_ng_STATUS status = espeak_ng_Initialize(&context);
        espeak_ng_ClearErrorContext(&context);
        if (status == ENS_OK) status = espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr);
        if (status != ENS_OK) throw std::runtime_error("espeak-ng could not start: " + StatusMessage(status));
        sampleRate = espeak_ng_GetSampleRate();
        // Set last, so a throw above leaves it false and the next caller repeats the whole start.
        initialised = true;
    }
    return lock;
}

int EspeakEngine::SampleRate() { return sampleRate; }

int EspeakEngine::OutputSampleRate() {
    const auto lock = LockInitialised();
    return sampleRate;
}

}  // namespace companion
