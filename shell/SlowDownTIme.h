#pragma once
// SlowDownTIme is a developer tool: its key toggles slow motion. The fixed physics step of when it
// was created is kept; each press sets the time scale to 0.2 when it is exactly 1 and to 1
// otherwise, and the fixed step to the kept step times the new scale, so physics keeps pace.
//
// Threads: main thread only.

#include "platform/engine/Component.h"
#include "platform/engine/KeyCode.h"

namespace companion {

class SlowDownTIme : public Component {
public:
    static constexpr double SlowTimeScale = 0.2;

    KeyCode screenShotButton = KeyCode::None;

    float FixedDeltaTime() const { return fixedDeltaTime; }

protected:
    void Awake() override;
    void Update() override;

private:
    float fixedDeltaTime = 0.0f;
};

}  // namespace companion
