#pragma once
// HeadlessApplicationService: what the headless app does when a component asks for the world around
// the scene. There is no browser and no screen:
// - OpenUrl records and logs the address and opens nothing (it answers false: no browser was asked);
// - RequestQuit ends the frame loop cleanly after the current frame: at the end of that frame every
//   component is told the app quits and the loop's QuitRequested() turns true, so the driver stops
//   stepping. It uses the loop's draw step for this, since the headless app draws nothing;
// - TakeScreenshot hands the path to the screenshot writer, a replaceable function (an offscreen
//   renderer of what the front-end would draw); without one it answers NotAvailable. The folder of
//   the path is made first;
// - SetSky records the sky.
//
// Threads: main thread only.

#include <functional>
#include <string>
#include <vector>

#include "platform/services/ApplicationService.h"

namespace companion {

class FrameLoop;

class HeadlessApplicationService final : public ApplicationService {
public:
    using ScreenshotWriter = std::function<ScreenshotResult(const std::string& path)>;

    // Takes over the loop's draw step; the loop must outlive this service's last frame.
    explicit HeadlessApplicationService(FrameLoop& loop);

    bool OpenUrl(const std::string& url) override;
    void RequestQuit() override;
    ScreenshotResult TakeScreenshot(const std::string& path) override;
    void SetSky(const std::string& skyName) override;

    // An empty writer brings back the default (NotAvailable).
    void SetScreenshotWriter(ScreenshotWriter writer) { writer_ = std::move(writer); }

    const std::vector<std::string>& OpenedUrls() const { return openedUrls_; }
    // Empty until a component sets one.
    const std::string& Sky() const { return sky_; }
    bool QuitPending() const { return quitPending_; }

private:
    void EndOfFrame();

    FrameLoop& loop_;
    ScreenshotWriter writer_;
    std::vector<std::string> openedUrls_;
    std::string sky_;
    bool quitPending_ = false;
    bool quitDone_ = false;
};

}  // namespace companion
