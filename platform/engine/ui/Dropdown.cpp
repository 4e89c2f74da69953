/*
 * Keeps the selected index within the option list and reports changes made through SetValue;
 * clearing resets the index without an event.
 */
#include "platform/engine/ui/Dropdown.h"

#include <algorithm>

namespace companion {

void Dropdown::AddOptions(const std::vector<std::string>& options) {
    options_.insert(options_.end(), options.begin(), options.end());
}

void Dropdown::ClearOptions() {
    options_.clear();
    value_ = 0;
}

void Dropdown::SetValue(int index) {
    // An empty list gives 0 here, keeping the clamp range valid; with three options, index 7
    // selects 2.
    const int last = std::max(0, static_cast<int>(options_.size()) - 1);
    index = std::clamp(index, 0, last);
    if (index == value_) return;
    value_ = index;
    onValueChanged.Raise(value_);
}

}  // namespace companion
