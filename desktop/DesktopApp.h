#pragma once
// The app in its desktop window: the runtime (embedded backend, services, scene), the sound card's
// microphone and speaker, the window and its application service. Frames run until the window is
// closed or the app asks to quit; then every component hears the quit (settings and history are
// stored) and the runtime is torn down, which stops the embedded backend.
//
// Threads: call on the thread that becomes the main thread.

#include <cstdio>
#include <functional>

#include "app/AppRuntime.h"

namespace companion {

class DesktopApplicationService;
class DesktopWindow;

struct DesktopSession {
    AppRuntime& runtime;
    DesktopWindow& window;
    DesktopApplicationService& service;
};

struct DesktopRunOptions {
    int width = 540;
    int height = 960;
    // Called after each frame is presented; returning false closes the window (tests drive the app
    // through it).
    std::function<bool(DesktopSession&)> afterFrame;
    // The speaker's device period in frames; 0 keeps the sink's own (benchmarks compare others).
    int speakerPeriodFrames = 0;
    // Called once the display is reached, before anything of the app is made (the program sends
    // its log to a file there); returns where a window that still cannot be opened is said, the
    // person's terminal (null: stderr).
    std::function<std::FILE*()> displayReached;
};

// True when a display is there for a window (X11 or Wayland).
bool DesktopDisplayPresent();
// The exit status: 0 after a clean quit, 2 when no window could be opened (said in one line on
// stderr): a display that cannot be reached is not replaced by a windowless driver.
int RunDesktopApp(AppRuntime::Options options, const DesktopRunOptions& run = {});

}  // namespace companion
