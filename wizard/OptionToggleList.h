#pragma once
// OptionToggleList: the wizard's multiple-choice control. It builds one option button per English
// value, once, from ToggleButtonTemplate under its own object; labels them in the app language; and
// keeps a selection of at most MaxNumberOfSelectedButtons options, oldest choice first, dropping the
// oldest when a click would exceed the limit. Every option has two faces: its English value (the key
// a profile stores, also the option object's name) and its label in the current language.
//
// When the list's object carries a GridLayout, option k is placed in cell k (left to right, top to
// bottom); otherwise each copy keeps the placement its template gives it.
//
// Threads: main thread only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/Event.h"
#include "platform/async/Subscription.h"
#include "platform/engine/Component.h"
#include "platform/engine/ObjectTemplate.h"
#include "platform/engine/ui/Color.h"

namespace companion {

class OptionToggle;

using GroupSelectionChanged = std::function<void(const std::string& newSelection)>;

class OptionToggleList : public Component {
public:
    using Names = std::vector<std::string>;

    // Settings (scene data).
    ObjectTemplate ToggleButtonTemplate;
    Names ToggleButtonsNames;
    Names ToggleButtonsNames_Ro;
    Names ToggleButtonsNames_Es;
    Color SelectedTextColor;
    Color DefaultTextColor;
    Color SelectedButtonColor;
    Color DefaultButtonColor;
    bool InitializeAtStart = false;
    int MaxNumberOfSelectedButtons = 1;
    bool EnforceOneItemSelected = false;

    // Raised when a click selects an option, with the option's label as shown at that moment.
    Event<const std::string&> OnGroupSelectionChangedEvent;

    void SetLocalizedValues(const std::string& language);
    std::vector<std::string> GetSelectedValuesEn() const;
    std::vector<std::string> GetSelectedValuesLocalized() const;
    // Builds the options if they are not built yet (from the given English array when there is one,
    // else from the settings), labels them for the language and selects exactly those whose English
    // value is in `values`, in display order. Raises nothing and applies no limit. Arrays given after
    // the options exist only relabel them.
    void SetSelectedValue(const std::vector<std::string>& values, const std::string& selectedLanguage,
                          std::optional<Names> ToggleButtonsNames_en = std::nullopt,
                          std::optional<Names> ToggleButtonsNames_es = std::nullopt,
                          std::optional<Names> ToggleButtonsNames_ro = std::nullopt);
    bool IsToggleValid() const;

    // The options in display order, for tests and front-ends.
    const std::vector<OptionToggle*>& Toggles() const { return _toggleButtons; }
    bool IsInitialized() const { return intitialized; }

protected:
    void Start() override;

private:
    void IntitializeComponent(std::optional<Names> en, std::optional<Names> es, std::optional<Names> ro);
    void OnToggleClicked(OptionToggle& toggle);
    void Paint(OptionToggle& toggle, bool selected) const;
    void PlaceInGrid(SceneObject& option, int index) const;

    std::vector<OptionToggle*> _toggleButtons;
    std::vector<OptionToggle*> _selectedButtons;
    std::vector<Subscription> clickSubscriptions_;
    bool intitialized = false;
};

}  // namespace companion
