/*
 * Toggles slow motion on a key press, working out each fixed step from the one kept in Awake, so
 * repeated presses do not compound.
 */
#include "shell/SlowDownTIme.h"

#include "platform/engine/Input.h"
#include "platform/engine/Time.h"

namespace companion {

void SlowDownTIme::Awake() { fixedDeltaTime = static_cast<float>(GetTime().FixedDeltaTime()); }

void SlowDownTIme::Update() {
    if (screenShotButton == KeyCode::None || !GetInput().GetKeyDown(screenShotButton)) return;
    Time& time = GetTime();
    const double scale = time.TimeScale() == 1.0 ? SlowTimeScale : 1.0;
    time.SetTimeScale(scale);
    // A kept step of 0.02 becomes 0.004 at scale 0.2 and 0.02 again at scale 1.
    time.SetFixedDeltaTime(static_cast<double>(fixedDeltaTime) * scale);
}

}  // namespace companion
