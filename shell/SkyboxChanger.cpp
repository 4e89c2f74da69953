/*
 * Ties a drop-down list to the scene's sky. Awake finds the list on the same object and subscribes
 * to its changes; each change runs ChangeSkybox, which reads the selected index from the list and
 * passes the matching name on.
 */
#include "shell/SkyboxChanger.h"

#include <cstddef>
#include <string>

#include "platform/engine/Bind.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Dropdown.h"
#include "platform/log/Log.h"
#include "platform/services/ApplicationService.h"

namespace companion {

SkyboxChanger::SkyboxChanger(ApplicationService& application) : application_(application) {}

void SkyboxChanger::Awake() {
    _dropdown = GetObject().GetComponent<Dropdown>();
    if (_dropdown == nullptr) {
        Log::Warning("SkyboxChanger on " + GetObject().Name() + " finds no drop-down list.");
        return;
    }
    valueChanged_ =
        _dropdown->onValueChanged.Subscribe(Bind(this, [](SkyboxChanger& self, int) { self.ChangeSkybox(); }));
}

void SkyboxChanger::ChangeSkybox() {
    if (_dropdown == nullptr) return;
    const int index = _dropdown->Value();
    // The sign is tested first because -1 cast to size_t would be a huge number. With three skies,
    // 0 to 2 pass and 3 is logged.
    if (index < 0 || static_cast<std::size_t>(index) >= Skyboxes.size()) {
        Log::Error("SkyboxChanger has no sky for option " + std::to_string(index) + ".");
        return;
    }
    application_.SetSky(Skyboxes[static_cast<std::size_t>(index)]);
}

}  // namespace companion
