#include "platform/engine/RoutineScheduler.h"

#include <vector>

#include "platform/engine/Time.h"
#include "platform/log/Log.h"

namespace companion {

RoutineScheduler::~RoutineScheduler() {
    Entries remaining;
    remaining.swap(entries_);
    for (auto& [id, entry] : remaining) entry.root.destroy();
}

Routine::Handle RoutineScheduler::Leaf(Routine::Handle root) {
    Routine::Handle leaf = root;
    while (leaf.promise().child) leaf = leaf.promise().child;
    return leaf;
}

RoutineHandle RoutineScheduler::Start(const Component& owner, Routine routine) {
    if (routine.Empty()) return {};
    const std::uint64_t id = nextId_++;
    Routine::Handle root = routine.Release();
    root.promise().scheduler = this;
    auto [it, inserted] = entries_.emplace(id, Entry{&owner, root});
    Resume(it);
    return RoutineHandle{id};
}

void RoutineScheduler::Stop(const Component& owner, RoutineHandle handle) {
    auto it = entries_.find(handle.id);
    if (it == entries_.end() || it->second.owner != &owner) return;
    if (it->second.running) {
        // Destroying a coroutine that is executing is undefined; it ends at its next suspension.
        it->second.stopRequested = true;
        return;
    }
    Finish(it);
}

void RoutineScheduler::StopAll(const Component& owner) {
    std::vector<std::uint64_t> ids;
    for (const auto& [id, entry] : entries_) {
        if (entry.owner == &owner) ids.push_back(id);
    }
    for (std::uint64_t id : ids) Stop(owner, RoutineHandle{id});
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    auto it = entries_.find(handle.id);
    return it != entries_.end() && !it->second.stopRequested;
}

bool RoutineScheduler::IsDue(Routine::Wait& wait) const {
    if (time_.FrameCount() <= wait.beganInFrame) return false;
    switch (wait.kind) {
        case Routine::Wait::Kind::NextFrame:
            return true;
        case Routine::Wait::Kind::ScaledTime:
            return time_.ScaledElapsed() >= wait.until;
        case Routine::Wait::Kind::RealTime:
            return time_.UnscaledElapsed() >= wait.until;
        case Routine::Wait::Kind::Condition:
            try {
                return wait.condition();
            } catch (...) {
                // Handed to the routine, which sees it come out of its co_await.
                wait.error = std::current_exception();
                return true;
            }
        case Routine::Wait::Kind::None:
            break;
    }
    return false;
}

void RoutineScheduler::ResumeDue() {
    std::vector<std::uint64_t> ids;
    ids.reserve(entries_.size());
    for (const auto& [id, entry] : entries_) ids.push_back(id);
    for (std::uint64_t id : ids) {
        // Earlier routines of this step may have stopped this one.
        auto it = entries_.find(id);
        if (it == entries_.end() || it->second.running || it->second.stopRequested) continue;
        if (!IsDue(Leaf(it->second.root).promise().wait)) continue;
        // The predicate may have stopped its own routine.
        it = entries_.find(id);
        if (it == entries_.end() || it->second.stopRequested) continue;
        Resume(it);
    }
}

void RoutineScheduler::Resume(Entries::iterator it) {
    Entry& entry = it->second;
    entry.running = true;
    Leaf(entry.root).resume();
    // Map nodes stay put while other entries come and go, and a running entry is never erased.
    entry.running = false;
    if (entry.root.done() || entry.stopRequested) Finish(it);
}

void RoutineScheduler::Finish(Entries::iterator it) {
    // Taken out of the map first: destroying the frame runs destructors that may start or stop
    // other routines.
    auto node = entries_.extract(it);
    Routine::Handle root = node.mapped().root;
    std::exception_ptr error;
    if (root.done()) error = root.promise().error;
    root.destroy();
    if (error) Log::UnhandledError(error);
}

}  // namespace companion
