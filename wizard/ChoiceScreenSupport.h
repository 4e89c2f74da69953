#pragma once
// What the four choice pages (pronouns, traits, relation) share: selecting the stored English value
// when the page is set up, and storing the first chosen option's English value and label pair when
// it is saved. Internal to the wizard. Main thread only.

#include <optional>
#include <string>
#include <vector>

#include "wizard/OptionToggleList.h"

namespace companion::ChoiceScreenSupport {

inline void SelectStored(OptionToggleList* list, const std::optional<std::string>& stored,
                         const std::optional<std::string>& language) {
    if (list == nullptr) return;
    std::vector<std::string> values;
    if (stored && !stored->empty()) values.push_back(*stored);
    list->SetSelectedValue(values, language.value_or(""));
}

// False, leaving both fields alone, unless the list holds exactly its limit.
inline bool StoreFirst(const OptionToggleList* list, std::optional<std::string>& english,
                       std::optional<std::string>& localized) {
    if (list == nullptr || !list->IsToggleValid()) return false;
    const auto values = list->GetSelectedValuesEn();
    const auto labels = list->GetSelectedValuesLocalized();
    if (values.empty() || labels.empty()) return false;
    english = values.front();
    localized = labels.front();
    return true;
}

inline bool IsReady(const OptionToggleList* list) { return list != nullptr && list->IsToggleValid(); }

inline void Relabel(OptionToggleList* list, const std::string& language) {
    if (list != nullptr) list->SetLocalizedValues(language);
}

}  // namespace companion::ChoiceScreenSupport
