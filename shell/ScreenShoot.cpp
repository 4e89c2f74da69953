/*
 * Watches for one key each frame and, when it goes down, hands a freshly built path to the
 * application service and turns the result into a log line. Only a saved picture moves the shared
 * count, so the name of a failed attempt is used again by the next press.
 */
#include "shell/ScreenShoot.h"

#include <string>

#include "platform/engine/Input.h"
#include "platform/log/Log.h"
#include "platform/services/ApplicationService.h"

namespace companion {

ScreenShoot::ScreenShoot(ApplicationService& application) : application_(application) {}

std::filesystem::path ScreenShoot::NextScreenshotPath() const {
    // With a count of 0 this gives Screenshot0.png; an empty folder leaves just that relative
    // name.
    return ScreenshotFolder / ("Screenshot" + std::to_string(screenShotCount) + ".png");
}

void ScreenShoot::Update() {
    if (!GetInput().GetKeyDown(screenShotButton)) return;
    const std::filesystem::path path = NextScreenshotPath();
    switch (application_.TakeScreenshot(path.string())) {
        case ScreenshotResult::Saved:
            ++screenShotCount;
            Log::Info("A screenshot was taken!");
            break;
        case ScreenshotResult::NotAvailable:
            Log::Warning("No screenshot was taken: this front-end cannot capture the screen.");
            break;
        case ScreenshotResult::Failed:
            Log::Error("No screenshot was taken: " + path.string() + " could not be written.");
            break;
    }
}

}  // namespace companion
