#pragma once
// ScreenShoot is a developer tool: when its key goes down it asks the application service for a
// screenshot of the screen at its native size, written to ScreenshotFolder/Screenshot<N>.png where N
// is the class-wide screenShotCount, and logs "A screenshot was taken!". The count goes up with
// every screenshot written. Where no screenshot can be taken, or writing it fails, that is logged
// instead and the count stays.
//
// Threads: main thread only.

#include <cstdint>
#include <filesystem>

#include "platform/engine/Component.h"
#include "platform/engine/KeyCode.h"

namespace companion {

class ApplicationService;

class ScreenShoot : public Component {
public:
    explicit ScreenShoot(ApplicationService& application);

    KeyCode screenShotButton = KeyCode::CapsLock;
    // Scene data: where the developer's screenshots go.
    std::filesystem::path ScreenshotFolder;

    // Shared by every ScreenShoot of the run.
    static inline std::int32_t screenShotCount = 0;

    std::filesystem::path NextScreenshotPath() const;

protected:
    void Update() override;

private:
    ApplicationService& application_;
};

}  // namespace companion
