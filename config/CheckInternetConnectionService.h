#pragma once
// CheckInternetConnectionService answers, on demand, whether the device can reach the internet: it
// sends one GET with a one-second time-out to the probe address, tells every subscriber the answer
// through OnCheckInternetConnectionEvent and shows the full-screen no-connection panel while the
// answer is no. The panel's retry button probes again. Nothing polls: a probe runs only when a
// component asks for one after a failure of its own, or when the user presses retry.
//
// Probes are single-flight: a request while one runs is served by that probe's answer. The answer
// is raised before the in-progress flag clears, so a subscriber asking for a new probe from inside
// its handler is ignored.
//
// Threads: main thread only. Code that notices a failure elsewhere sets a flag of its own that its
// frame step turns into StartCheckInternetConnection.

#include <functional>
#include <string>

#include "platform/async/Event.h"
#include "platform/async/Subscription.h"
#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SceneRef.h"

namespace companion {

class Button;
class HttpClient;
class SceneObject;

using CheckInternetConnectionDelegate = std::function<void(bool isConnected)>;

class CheckInternetConnectionService : public Component {
public:
    explicit CheckInternetConnectionService(HttpClient& http);

    // Raised once per finished probe with true (connected) or false.
    Event<bool> OnCheckInternetConnectionEvent;
    // The panel, holding one button; shown while the last probe found no connection.
    SceneRef<SceneObject> NoInternetConnectionScreen;
    // The first button inside the panel, found when the component is first enabled.
    SceneRef<Button> RetryCheckInternetConnectionBtn;
    // A small, always-available HTTPS document; a deployment setting.
    std::string ProbeAddress;

    // Starts a probe unless one is running; the answer comes through the event.
    void StartCheckInternetConnection();
    bool CheckInternetInProgress() const { return checkInternetInProgress; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    Routine CheckInternetConnection();

    HttpClient& http_;
    bool checkInternetInProgress = false;
    bool firstEnableDone_ = false;
    Subscription retryClickSubscription_;
};

}  // namespace companion
