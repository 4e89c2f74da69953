#pragma once
// `co_await WaitForSecondsRealtime{s}` in a Routine: like WaitForSeconds but counted in unscaled
// time, so the time scale does not change it.

namespace companion {

struct WaitForSecondsRealtime {
    double seconds = 0.0;
};

}  // namespace companion
