#pragma once
// Keeps the running Routines of one scene and resumes those whose wait is over, once per frame in
// the frame loop's routine step. Each routine belongs to a component (its owner), which alone may
// stop it; stopping destroys the coroutine frame. Owned by the Scene; components use it through
// Component::StartRoutine / StopRoutine / StopAllRoutines. Main thread only.

#include <cstddef>
#include <cstdint>
#include <map>

#include "platform/engine/Routine.h"
#include "platform/engine/RoutineHandle.h"

namespace companion {

class Component;
class Time;

class RoutineScheduler {
public:
    explicit RoutineScheduler(const Time& time) : time_(time) {}
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;
    ~RoutineScheduler();

    // Runs the routine up to its first wait and keeps it if it did not end there.
    RoutineHandle Start(const Component& owner, Routine routine);
    // Stops the routine if it runs and belongs to owner; anything else is ignored.
    void Stop(const Component& owner, RoutineHandle handle);
    void StopAll(const Component& owner);
    bool IsRunning(RoutineHandle handle) const;
    std::size_t Count() const { return entries_.size(); }

    // The frame loop's routine step.
    void ResumeDue();

    const Time& GetTime() const { return time_; }

private:
    struct Entry {
        const Component* owner = nullptr;
        Routine::Handle root;
        bool running = false;
        bool stopRequested = false;
    };
    using Entries = std::map<std::uint64_t, Entry>;

    static Routine::Handle Leaf(Routine::Handle root);
    bool IsDue(Routine::Wait& wait) const;
    void Resume(Entries::iterator entry);
    void Finish(Entries::iterator entry);

    const Time& time_;
    Entries entries_;
    std::uint64_t nextId_ = 1;
};

}  // namespace companion
