#pragma once
// SkyboxChanger lets the user pick the scene's sky from a drop-down list on its own object: the
// list holds one option per entry of Skyboxes (scene data), and ChangeSkybox, called whenever the
// selection changes, makes the entry at the selected index the scene's sky through the application
// service. A selection without an entry changes nothing and is logged.
//
// Threads: main thread only.

#include <string>
#include <vector>

#include "platform/async/Subscription.h"
#include "platform/engine/Component.h"
#include "platform/engine/SceneRef.h"

namespace companion {

class ApplicationService;
class Dropdown;

class SkyboxChanger : public Component {
public:
    explicit SkyboxChanger(ApplicationService& application);

    // The names of the skies, in the order of the list's options.
    std::vector<std::string> Skyboxes;

    void ChangeSkybox();

protected:
    void Awake() override;

private:
    ApplicationService& application_;
    SceneRef<Dropdown> _dropdown;
    Subscription valueChanged_;
};

}  // namespace companion
