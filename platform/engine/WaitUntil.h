#pragma once
// `co_await WaitUntil{predicate}` in a Routine: from the next frame on, the predicate is asked once
// per frame in the routine step, on the main thread; the routine resumes in the first frame it
// answers true. An exception thrown by the predicate comes out of the co_await.

#include <functional>

namespace companion {

struct WaitUntil {
    std::function<bool()> predicate;
};

}  // namespace companion
