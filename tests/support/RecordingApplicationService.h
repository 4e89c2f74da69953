#pragma once
// RecordingApplicationService: an ApplicationService for tests. It records every address, quit
// request, screenshot path and sky it is asked for, opens and writes nothing, and answers the
// screenshot result the test set (Saved by default).
//
// Threads: main thread only, as for the interface.

#include <string>
#include <vector>

#include "platform/services/ApplicationService.h"

namespace companion::test {

class RecordingApplicationService final : public ApplicationService {
public:
    bool OpenUrl(const std::string& url) override {
        urls.push_back(url);
        return openUrlResult;
    }
    void RequestQuit() override { ++quitRequests; }
    ScreenshotResult TakeScreenshot(const std::string& path) override {
        screenshots.push_back(path);
        return screenshotResult;
    }
    void SetSky(const std::string& skyName) override { skies.push_back(skyName); }

    bool openUrlResult = true;
    ScreenshotResult screenshotResult = ScreenshotResult::Saved;

    std::vector<std::string> urls;
    int quitRequests = 0;
    std::vector<std::string> screenshots;
    std::vector<std::string> skies;
};

}  // namespace companion::test
