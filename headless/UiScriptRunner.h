#pragma once
// Runs a ui-script against a live scene, as a person would use it: one frame runs first, so the
// scene has started; then each action reaches the widget on the object its path names
// (FindObjectByPath), and one frame runs after it. `wait` runs frames until that much game time has
// passed. Every `expect` writes one JSON line:
//   {"line":7,"expect":"text","path":"Canvas/Greeting","expected":"Hi Ana","actual":"Hi Ana","pass":true}
// (`expect text PATH contains "TEXT"` adds "match":"contains" after the path).
// An expect with `within SECONDS` runs frames until its value shows, for at most that much game
// time, and reports the value it last saw. A failed expect does not stop the run. `screenshot` goes through the application service; a
// service that cannot take one (or none at all) is reported on the log, not as an error.
//
// Threads: main thread only; `frame` runs one frame of the scene's loop.

#include <functional>
#include <string>
#include <vector>

#include "headless/UiScriptAction.h"

namespace companion {

class ApplicationService;
class Scene;
class SceneObject;

class UiScriptRunner {
public:
    struct Result {
        int expects = 0;
        int failed = 0;
    };
    using FrameStep = std::function<void()>;
    using LineSink = std::function<void(const std::string& jsonLine)>;

    // `application` may be null: screenshots are then not available.
    UiScriptRunner(Scene& scene, FrameStep frame, ApplicationService* application, LineSink lines);

    // Throws UiScriptError for an action that cannot be done (no object at the path, no widget for
    // the action, game time that does not advance); the actions before it have run.
    Result Run(const std::vector<UiScriptAction>& actions);

    // One expect line told for a person: "ui-script line 7: text of Canvas/Greeting is "Hi Ana": passed".
    static std::string PersonLine(const std::string& jsonLine);

private:
    void Do(const UiScriptAction& action, Result& result);
    SceneObject& Find(const UiScriptAction& action) const;
    void Swipe(const UiScriptAction& action);
    void Wait(const UiScriptAction& action);
    void Expect(const UiScriptAction& action, Result& result);
    std::string Actual(const UiScriptAction& action) const;
    void Report(const UiScriptAction& action, const char* what, const std::string& expected, const std::string& actual,
                Result& result);

    Scene& scene_;
    FrameStep frame_;
    ApplicationService* application_;
    LineSink lines_;
};

}  // namespace companion
