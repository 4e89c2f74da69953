/*
 * Answers the app's requests without a browser or screen, mostly by recording them; a quit request
 * only sets a flag, which the loop's draw callback acts on later.
 */
#include "app/HeadlessApplicationService.h"

#include <filesystem>
#include <system_error>

#include "platform/engine/FrameLoop.h"
#include "platform/log/Log.h"

namespace companion {

HeadlessApplicationService::HeadlessApplicationService(FrameLoop& loop) : loop_(loop) {
    loop_.SetDrawCallback([this] { EndOfFrame(); });
}

bool HeadlessApplicationService::OpenUrl(const std::string& url) {
    openedUrls_.push_back(url);
    Log::Info("Headless: not opening " + url + " (there is no browser).");
    return false;
}

void HeadlessApplicationService::RequestQuit() {
    // Repeated requests merge into one, and any made after the quit was announced are dropped.
    if (!quitDone_) quitPending_ = true;
}

void HeadlessApplicationService::EndOfFrame() {
    if (!quitPending_) return;
    // Both flags change before the notification, so a RequestQuit made during it cannot arm a
    // second quit.
    quitPending_ = false;
    quitDone_ = true;
    loop_.NotifyApplicationQuit();
}

ScreenshotResult HeadlessApplicationService::TakeScreenshot(const std::string& path) {
    if (!writer_) return ScreenshotResult::NotAvailable;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare "shot.png" has an empty parent, which create_directories would reject.
    if (!folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
            Log::Error("Cannot make the screenshot folder " + folder.string() + ": " + error.message());
            return ScreenshotResult::Failed;
        }
    }
    return writer_(path);
}

void HeadlessApplicationService::SetSky(const std::string& skyName) { sky_ = skyName; }

}  // namespace companion
