#pragma once
// MainThreadPump: lets a test that is the main thread wait for work that finishes on other threads
// and comes back through the main-thread queue (a task awaited on the main thread, a posted
// notification). It drains the queue until the condition holds or the bound passes; it never
// sleeps, it yields while the queue is empty.
//
// Thread rules: call on the main thread (MainThread::BindCurrentThread in the fixture).

#include <chrono>
#include <functional>
#include <thread>

#include "platform/async/MainThread.h"

namespace companion {

class MainThreadPump {
public:
    // True when the condition held within the bound.
    static bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (MainThread::Drain() == 0) std::this_thread::yield();
        }
        MainThread::Drain();
        return true;
    }
};

}  // namespace companion
