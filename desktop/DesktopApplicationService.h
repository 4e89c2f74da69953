#pragma once
// The application service of the desktop window: web pages open in the system browser through SDL
// (only http and https addresses: a page is all a link may open), a quit request closes the window
// after the frame, screenshots are written by the offscreen ScreenshotWriter at the screen's size,
// and a sky of the scene data's names recolours the background. It can be made before the scene
// (the composition root hands it to the components while it builds them) and is attached to the
// window's screenshot writer and drawer once they exist; until then screenshots are NotAvailable.
//
// Threads: main thread only.

#include <string>

#include "platform/services/ApplicationService.h"

namespace companion {

class SceneDrawer;
class ScreenshotWriter;

class DesktopApplicationService final : public ApplicationService {
public:
    DesktopApplicationService() = default;
    // Both must outlive the service (or be detached with nulls); either may be null.
    void Attach(ScreenshotWriter* screenshots, SceneDrawer* drawer) {
        screenshots_ = screenshots;
        drawer_ = drawer;
    }

    bool OpenUrl(const std::string& url) override;
    void RequestQuit() override { quitRequested_ = true; }
    ScreenshotResult TakeScreenshot(const std::string& path) override;
    void SetSky(const std::string& skyName) override;

    bool QuitRequested() const { return quitRequested_; }
    const std::string& LastUrl() const { return lastUrl_; }

    // Whether an address is one a link may open in the browser.
    static bool IsWebAddress(const std::string& url);

private:
    ScreenshotWriter* screenshots_ = nullptr;
    SceneDrawer* drawer_ = nullptr;
    bool quitRequested_ = false;
    std::string lastUrl_;
};

}  // namespace companion
