#pragma once
// A drop-down list of text options with one selected index. Main thread only.

#include <string>
#include <vector>

#include "platform/async/Event.h"
#include "platform/engine/Component.h"

namespace companion {

class Dropdown : public Component {
public:
    Event<int> onValueChanged;

    const std::vector<std::string>& Options() const { return options_; }
    void AddOptions(const std::vector<std::string>& options);
    void ClearOptions();
    int Value() const { return value_; }
    // Selects an option; the index is clamped to the options. Raises onValueChanged when the
    // selection changes.
    void SetValue(int index);

private:
    std::vector<std::string> options_;
    int value_ = 0;
};

}  // namespace companion
