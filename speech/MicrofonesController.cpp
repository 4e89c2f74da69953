/*
 * Builds the microphone list once and keeps the chosen name up to date. ListMicrofones queries the
 * devices, fills the list, subscribes to its changes and only then applies the starting selection;
 * later picks reach the name through the handler. The name is kept even when there is no list to
 * show it.
 */
#include "speech/MicrofonesController.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/async/MainThread.h"
#include "platform/engine/Bind.h"
#include "platform/engine/microphone/Microphone.h"
#include "platform/engine/ui/Dropdown.h"
#include "platform/log/Log.h"

namespace companion {

MicrofonesController::MicrofonesController(Microphone& microphone) : microphone_(microphone) {}

void MicrofonesController::OnEnable() {
    if (firstEnableDone_) return;
    firstEnableDone_ = true;
    ListMicrofones();
}

void MicrofonesController::ListMicrofones() {
    COMPANION_ASSERT_MAIN_THREAD();
    if (MicrofonesDropdown != nullptr) MicrofonesDropdown->ClearOptions();

    const MicrophoneCapabilities defaultCapabilities = microphone_.GetDeviceCaps({});
    const std::vector<std::string> names = microphone_.Devices();
    // An index, not a name: two devices may share a name, and the list selects by position.
    std::optional<int> defaultIndex;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const MicrophoneCapabilities capabilities = microphone_.GetDeviceCaps(names[i]);
        // The default is recognized by equal capabilities, not by name. The loop runs on after a
        // match, so each device is still logged and a later match replaces an earlier one.
        if (capabilities == defaultCapabilities) defaultIndex = static_cast<int>(i);
        Log::Info("MicrofoneName name:" + names[i] + ", minFreq:" + std::to_string(capabilities.minFreq) +
                  ", maxFeq:" + std::to_string(capabilities.maxFreq));
    }
    if (MicrofonesDropdown != nullptr) {
        MicrofonesDropdown->AddOptions(names);
        valueChangedSubscription_ =
            MicrofonesDropdown->onValueChanged.Subscribe(Bind(this, [](MicrofonesController& self, int index) {
                if (self.MicrofonesDropdown == nullptr) return;
                const auto& options = self.MicrofonesDropdown->Options();
                // An index outside the current options leaves the earlier choice in place.
                if (index >= 0 && static_cast<std::size_t>(index) < options.size()) {
                    self.selectedMicrofoneName_ = options[static_cast<std::size_t>(index)];
                }
            }));
    }

    if (defaultIndex) {
        if (MicrofonesDropdown != nullptr) MicrofonesDropdown->SetValue(*defaultIndex);
        // Stored here as well as through the list, so the name is right without a list and does
        // not depend on SetValue raising the change event.
        selectedMicrofoneName_ = names[static_cast<std::size_t>(*defaultIndex)];
    } else if (!names.empty()) {
        selectedMicrofoneName_ = names.front();
    }
}

}  // namespace companion
