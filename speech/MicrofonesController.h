#pragma once
// Lists the device's microphones in an option list and holds the name of the one in use. When it is
// first enabled it fills the list in the platform's order and selects the microphone whose rate
// capabilities equal those of the default microphone (the last such one when several do), else the
// first; the user may pick another entry, which then becomes the microphone in use. With no
// microphone at all nothing is selected.
//
// Threads: main thread only.

#include <string>

#include "platform/async/Subscription.h"
#include "platform/engine/Component.h"
#include "platform/engine/SceneRef.h"

namespace companion {

class Dropdown;
class Microphone;

class MicrofonesController : public Component {
public:
    explicit MicrofonesController(Microphone& microphone);

    // Scene reference: the option list that shows the microphone names; may be absent.
    SceneRef<Dropdown> MicrofonesDropdown;

    // The microphone in use; empty until one is chosen.
    const std::string& SelectedMicrofoneName() const { return selectedMicrofoneName_; }
    void SetSelectedMicrofoneName(std::string name) { selectedMicrofoneName_ = std::move(name); }

protected:
    void OnEnable() override;

private:
    void ListMicrofones();

    Microphone& microphone_;
    std::string selectedMicrofoneName_;
    bool firstEnableDone_ = false;
    Subscription valueChangedSubscription_;
};

}  // namespace companion
