#pragma once
// `co_await WaitForSeconds{s}` in a Routine: resume at the first frame whose scaled game time is at
// or after the time of the frame the wait began in plus s. A time scale below 1 stretches the wait
// in real time; a scale of 0 holds it. Zero or negative seconds wait for the next frame.

namespace companion {

struct WaitForSeconds {
    double seconds = 0.0;
};

}  // namespace companion
