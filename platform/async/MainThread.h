#pragma once
// The main-thread queue: work posted from any thread runs on the main thread when the frame loop
// drains the queue, once per frame. The main thread is whichever thread last called
// BindCurrentThread() (the frame loop does this; so do test fixtures). A loop that sleeps between
// frames sleeps in WaitForWork, so that posted work (a completed download, a synthesised answer)
// wakes it at once instead of waiting for the next frame.
// Post, IsCurrent, Pending and WaitForWork may be called from any thread; Drain only on the main
// thread.

#include <chrono>
#include <cstddef>
#include <functional>

namespace companion {

class MainThread {
public:
    static void BindCurrentThread();
    static bool IsCurrent();
    static void Post(std::function<void()> work);
    // Runs the work that was queued when the call began; work posted while draining waits for the
    // next drain, so a task that re-posts itself cannot starve the frame. Returns how many ran.
    // An exception escaping a work item is logged as an unhandled error and the drain goes on.
    static std::size_t Drain();
    static std::size_t Pending();
    // Sleeps until work is queued or the deadline passes; true when work is queued. Returns at once
    // when work is already waiting.
    static bool WaitForWork(std::chrono::steady_clock::time_point deadline);
    // Drops queued work without running it (test fixtures between cases).
    static void Clear();
};

}  // namespace companion

// Debug-only check that a main-thread method runs on the main thread; compiles away in release.
#ifdef NDEBUG
#define COMPANION_ASSERT_MAIN_THREAD() ((void)0)
#else
#include <cassert>
#define COMPANION_ASSERT_MAIN_THREAD() assert(::companion::MainThread::IsCurrent())
#endif
