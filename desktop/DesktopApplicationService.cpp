/*
 * Carries out what the app asks of the system: opening a page, saving a picture, recolouring the
 * background. A link has to pass IsWebAddress before SDL sees it. Screenshots and skies go through
 * the two pointers set by Attach, which may still be null, so both methods test them first.
 */
#include "desktop/DesktopApplicationService.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>

#include "desktop/SceneDrawer.h"
#include "desktop/ScreenshotWriter.h"
#include "platform/log/Log.h"

namespace companion {

bool DesktopApplicationService::IsWebAddress(const std::string& url) {
    std::string lower = url.substr(0, 8);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const bool scheme = lower.starts_with("https://") || lower.starts_with("http://");
    const bool clean = std::none_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x21 || c == 0x7f; });
    return scheme && clean && url.size() > 8;
}

bool DesktopApplicationService::OpenUrl(const std::string& url) {
    if (!IsWebAddress(url)) {
        Log::Warning("Not opening \"" + url + "\": only web addresses open in the browser");
        return false;
    }
    // Set before SDL is asked, so LastUrl also holds an address whose browser failed to open, but
    // not a refused one.
    lastUrl_ = url;
    if (SDL_OpenURL(url.c_str()) != 0) {
        Log::Warning(std::string("Cannot open the browser: ") + SDL_GetError());
        return false;
    }
    return true;
}

ScreenshotResult DesktopApplicationService::TakeScreenshot(const std::string& path) {
    if (screenshots_ == nullptr) return ScreenshotResult::NotAvailable;
    return screenshots_->Write(path) ? ScreenshotResult::Saved : ScreenshotResult::Failed;
}

void DesktopApplicationService::SetSky(const std::string& skyName) {
    if (drawer_ == nullptr) return;
    // The skies of the scene data, by name; others keep the current one.
    struct Sky {
        const char* name;
        Color top, bottom;
    };
    static const Sky skies[] = {
        {"Day", {0.55f, 0.75f, 0.93f, 1.0f}, {0.93f, 0.88f, 0.80f, 1.0f}},
        {"Sunset", {0.98f, 0.55f, 0.36f, 1.0f}, {0.45f, 0.25f, 0.45f, 1.0f}},
        {"Night", {0.05f, 0.07f, 0.20f, 1.0f}, {0.20f, 0.18f, 0.35f, 1.0f}},
    };
    for (const Sky& sky : skies) {
        if (skyName == sky.name) {
            drawer_->skyTop = sky.top;
            drawer_->skyBottom = sky.bottom;
            return;
        }
    }
    Log::Warning("No sky named \"" + skyName + "\"");
}

}  // namespace companion
