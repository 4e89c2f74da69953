#pragma once
// An application service that records what components asked of it. Screenshots answer with
// `screenshotResult` (NotAvailable unless a test sets another). Main thread only.

#include <string>
#include <vector>

#include "platform/services/ApplicationService.h"

namespace companion::test {

class FakeApplicationService final : public ApplicationService {
public:
    bool OpenUrl(const std::string& url) override {
        openedUrls.push_back(url);
        return openUrlResult;
    }
    void RequestQuit() override { ++quitRequests; }
    ScreenshotResult TakeScreenshot(const std::string& path) override {
        screenshots.push_back(path);
        return screenshotResult;
    }
    void SetSky(const std::string& skyName) override { skies.push_back(skyName); }

    bool openUrlResult = true;
    ScreenshotResult screenshotResult = ScreenshotResult::NotAvailable;
    std::vector<std::string> openedUrls;
    std::vector<std::string> screenshots;
    std::vector<std::string> skies;
    int quitRequests = 0;
};

}  // namespace companion::test
