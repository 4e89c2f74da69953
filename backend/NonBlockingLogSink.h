#pragma once
// The log's destination for companion-backend: lines go into a bounded queue and a thread of its
// own writes them to their descriptor, so a destination that reads slowly or not at all (stderr on
// a pipe nobody reads) never holds up the thread that logs. When the queue is full a line is
// dropped and counted; once the writer has emptied the queue it reports the count (on stderr unless
// told otherwise) as "warning: N log lines were dropped while the log's destination was not reading
// them".
//
// Lines are written whole and in the order they came, per descriptor. The writer thread blocks
// every signal, so a destination that has gone away (EPIPE) drops lines instead of killing the
// process. Deliver may be called from any thread at once (Log calls it under its own lock).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <thread>

#include "platform/log/Log.h"

namespace companion {

class NonBlockingLogSink : public Log::Sink {
public:
    // Bytes of lines that may wait, counting those being written.
    static constexpr std::size_t DefaultCapacityBytes = 64 * 1024;
    // How long the destructor lets the writer finish what is queued.
    static constexpr std::chrono::milliseconds DefaultDrainBound{2000};

    explicit NonBlockingLogSink(std::size_t capacityBytes = DefaultCapacityBytes,
                                std::chrono::milliseconds drainBound = DefaultDrainBound, int reportDescriptor = 2);
    // Waits at most the drain bound for the queued lines to be written; a writer still blocked
    // then is left to the end of the process, which it does not hold up.
    ~NonBlockingLogSink() override;
    NonBlockingLogSink(const NonBlockingLogSink&) = delete;
    NonBlockingLogSink& operator=(const NonBlockingLogSink&) = delete;

    void Deliver(int descriptor, std::string_view text) override;

    // Waits at most the bound until every line delivered so far is written (or dropped) and any
    // dropped lines are reported; false when the bound passed first.
    bool Drain(std::chrono::milliseconds bound);
    // Lines dropped since the start, reported or not.
    std::uint64_t DroppedLines() const;

private:
    struct State;
    static void Run(const std::shared_ptr<State>& state, int reportDescriptor);

    std::shared_ptr<State> state_;
    const std::chrono::milliseconds drainBound_;
    std::thread writer_;
};

}  // namespace companion
