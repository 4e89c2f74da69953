#include "backend/NonBlockingLogSink.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <utility>

namespace companion {

namespace {

// False when the destination refuses the bytes (closed, broken pipe, a bad descriptor).
bool WriteAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto wrote = ::write(descriptor, bytes.data(), bytes.size());
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return true;
}

}  // namespace

struct NonBlockingLogSink::State {
    struct Line {
        int descriptor;
        std::string text;
    };

    explicit State(std::size_t capacityBytes) : capacity(capacityBytes) {}

    const std::size_t capacity;
    std::mutex mutex;
    std::condition_variable wake;  // the writer: lines queued, lines dropped, or stopping
    std::condition_variable idle;  // Drain and the destructor: all written, or the writer has stopped
    std::deque<Line> queue;        // guarded by mutex
    std::size_t heldBytes = 0;     // guarded by mutex; queued and being written
    std::uint64_t dropped = 0;     // guarded by mutex
    std::uint64_t unreported = 0;  // guarded by mutex
    bool stopping = false;         // guarded by mutex
    bool done = false;             // guarded by mutex

    bool Idle() const { return done || (queue.empty() && heldBytes == 0 && unreported == 0); }
};

NonBlockingLogSink::NonBlockingLogSink(std::size_t capacityBytes, std::chrono::milliseconds drainBound,
                                       int reportDescriptor)
    : state_(std::make_shared<State>(capacityBytes)),
      drainBound_(drainBound),
      writer_([state = state_, reportDescriptor] { Run(state, reportDescriptor); }) {}

NonBlockingLogSink::~NonBlockingLogSink() {
    std::unique_lock lock(state_->mutex);
    state_->stopping = true;
    state_->wake.notify_one();
    if (state_->idle.wait_for(lock, drainBound_, [this] { return state_->done; })) {
        lock.unlock();
        writer_.join();
    } else {
        // Blocked on a destination that does not read: it keeps the state alive and ends with
        // the process.
        writer_.detach();
    }
}

void NonBlockingLogSink::Deliver(int descriptor, std::string_view text) {
    std::lock_guard lock(state_->mutex);
    if (state_->heldBytes + text.size() > state_->capacity) {
        ++state_->dropped;
        ++state_->unreported;
    } else {
        state_->queue.push_back(State::Line{descriptor, std::string(text)});
        state_->heldBytes += text.size();
    }
    state_->wake.notify_one();
}

bool NonBlockingLogSink::Drain(std::chrono::milliseconds bound) {
    std::unique_lock lock(state_->mutex);
    return state_->idle.wait_for(lock, bound, [this] { return state_->Idle(); });
}

std::uint64_t NonBlockingLogSink::DroppedLines() const {
    std::lock_guard lock(state_->mutex);
    return state_->dropped;
}

void NonBlockingLogSink::Run(const std::shared_ptr<State>& state, int reportDescriptor) {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);

    std::unique_lock lock(state->mutex);
    for (;;) {
        if (state->Idle()) {
            state->idle.notify_all();
        }
        state->wake.wait(lock, [&] { return !state->queue.empty() || state->unreported > 0 || state->stopping; });
        if (!state->queue.empty()) {
            std::deque<State::Line> batch;
            batch.swap(state->queue);
            lock.unlock();
            // One write for each run of lines to the same descriptor.
            std::size_t bytes = 0;
            std::uint64_t lost = 0;
            std::string run;
            for (std::size_t first = 0; first < batch.size();) {
                std::size_t end = first;
                run.clear();
                while (end < batch.size() && batch[end].descriptor == batch[first].descriptor) {
                    run += batch[end].text;
                    ++end;
                }
                if (!WriteAll(batch[first].descriptor, run)) {
                    lost += end - first;
                }
                bytes += run.size();
                first = end;
            }
            lock.lock();
            state->heldBytes -= bytes;
            state->dropped += lost;
            state->unreported += lost;
            continue;
        }
        if (state->unreported > 0) {
            // Everything queued is out: the destination reads again.
            const auto count = std::exchange(state->unreported, 0);
            lock.unlock();
            WriteAll(reportDescriptor,
                     "warning: " + std::to_string(count) +
                         " log lines were dropped while the log's destination was not reading them\n");
            lock.lock();
            continue;
        }
        break;
    }
    state->done = true;
    state->idle.notify_all();
}

}  // namespace companion
