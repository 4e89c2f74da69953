#pragma once
// ApplicationService: what components ask of the app around the scene: open a web page in the
// system browser, quit, take a screenshot, change the scene's sky. The desktop front-end and the
// headless app each provide one; tests use a recording double.
//
// Threads: main thread only.

#include <string>

namespace companion {

enum class ScreenshotResult { Saved, NotAvailable, Failed };

class ApplicationService {
public:
    virtual ~ApplicationService() = default;

    // Opens the address in the system browser; false when no browser could be asked.
    virtual bool OpenUrl(const std::string& url) = 0;
    // The app quits cleanly after the current frame.
    virtual void RequestQuit() = 0;
    // A PNG of the screen at its native size, written to path.
    virtual ScreenshotResult TakeScreenshot(const std::string& path) = 0;
    // Makes the sky of that name (scene data) the scene's sky.
    virtual void SetSky(const std::string& skyName) = 0;
};

}  // namespace companion
