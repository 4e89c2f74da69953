/*
 * Builds the option buttons once, then keeps three things in step for each: IsSelected, the
 * colours and membership of _selectedButtons. SetSelectedValue sets them from stored values, after
 * building and labelling; a click reaches OnToggleClicked through the subscription made during the
 * build and changes them from there. The option object's name serves as the key throughout, so
 * matching against stored values works whatever language the labels show.
 */
#include "wizard/OptionToggleList.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "config/Languages.h"
#include "platform/engine/Bind.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/GridLayout.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/RichTextLabel.h"
#include "wizard/OptionToggle.h"

namespace companion {
namespace {

RichTextLabel* LabelOf(const OptionToggle& toggle) {
    return toggle.GetObject().GetComponentInChildren<RichTextLabel>();
}
Image* BackgroundOf(const OptionToggle& toggle) { return toggle.GetObject().GetComponentInChildren<Image>(); }

}  // namespace

void OptionToggleList::Start() {
    if (InitializeAtStart) IntitializeComponent(std::nullopt, std::nullopt, std::nullopt);
}

// Without `en`, the other two arrays are ignored and the settings stay. With it, a missing
// translation becomes empty rather than keeping labels that belong to the previous values.
void OptionToggleList::IntitializeComponent(std::optional<Names> en, std::optional<Names> es, std::optional<Names> ro) {
    if (en) {
        ToggleButtonsNames = std::move(*en);
        ToggleButtonsNames_Es = es ? std::move(*es) : Names{};
        ToggleButtonsNames_Ro = ro ? std::move(*ro) : Names{};
    }
    if (intitialized) return;
    intitialized = true;
    for (const std::string& value : ToggleButtonsNames) {
        SceneObject& option = ToggleButtonTemplate.Instantiate(GetScene(), &GetObject());
        option.SetName(value);
        option.GetTransform().SetLocalScale({1.0f, 1.0f, 1.0f});
        PlaceInGrid(option, static_cast<int>(_toggleButtons.size()));
        auto* toggle = option.GetComponent<OptionToggle>();
        if (toggle == nullptr) toggle = &option.AddComponent<OptionToggle>();
        // Filled here so that the subscription below does not depend on Awake having run.
        if (toggle->button_ == nullptr) toggle->button_ = option.GetComponent<Button>();
        if (RichTextLabel* label = LabelOf(*toggle)) {
            label->text = value;
            label->GetObject().SetActive(true);
        }
        Paint(*toggle, false);
        toggle->IsSelected = false;
        _toggleButtons.push_back(toggle);
        if (toggle->button_ != nullptr) {
            clickSubscriptions_.push_back(toggle->button_->onClick.Subscribe(
                Bind(this, [toggle](OptionToggleList& self) { self.OnToggleClicked(*toggle); })));
        }
    }
}

void OptionToggleList::PlaceInGrid(SceneObject& option, int index) const {
    const auto* grid = GetObject().GetComponent<GridLayout>();
    auto* rect = option.GetComponent<RectTransform>();
    if (grid == nullptr || rect == nullptr) return;
    int columns = grid->constraintCount;
    if (columns <= 0) {
        const auto* own = GetObject().GetComponent<RectTransform>();
        const float width = own != nullptr ? own->size.x : grid->cellSize.x;
        // A row of n cells has n - 1 gaps, so one spacing is added to the width before dividing:
        // width 320, cells of 100 and spacing 10 give 330 / 110 = 3 columns. A width too small for
        // one cell still gives 1, which keeps the division by columns below valid.
        columns = std::max(1, static_cast<int>((width + grid->spacing.x) / (grid->cellSize.x + grid->spacing.x)));
    }
    const int column = index % columns;
    const int row = index / columns;
    rect->stretch = false;
    rect->anchor = {0.0f, 1.0f};
    rect->pivot = {0.0f, 1.0f};
    rect->size = grid->cellSize;
    // Offsets run from the top left corner, where down is negative. With 3 columns, cells of 100
    // by 40 and spacing 10, index 4 is column 1, row 1, at (110, -50).
    rect->anchoredPosition = {static_cast<float>(column) * (grid->cellSize.x + grid->spacing.x),
                              -static_cast<float>(row) * (grid->cellSize.y + grid->spacing.y)};
}

void OptionToggleList::SetLocalizedValues(const std::string& language) {
    const Languages chosen = LanguageFromName(language);
    const std::size_t count = _toggleButtons.size();
    const Names* labels = &ToggleButtonsNames;
    // A translation is used only when it has one label per option, since labels pair with options
    // by position. With 5 options and 4 Spanish labels, the English array is used instead.
    if (chosen == Languages::Română && ToggleButtonsNames_Ro.size() == count) {
        labels = &ToggleButtonsNames_Ro;
    } else if (chosen == Languages::Español && ToggleButtonsNames_Es.size() == count) {
        labels = &ToggleButtonsNames_Es;
    }
    for (std::size_t k = 0; k < count; ++k) {
        RichTextLabel* label = LabelOf(*_toggleButtons[k]);
        if (label == nullptr) continue;
        // An English array handed in later may be shorter than the options built from an earlier
        // one (a newer backend list); such options keep their own English value as label.
        label->text = k < labels->size() ? (*labels)[k] : _toggleButtons[k]->GetObject().Name();
    }
}

// The order follows _selectedButtons: display order after SetSelectedValue, with options clicked
// later added at the end. GetSelectedValuesLocalized walks the same vector, so equal indexes mean
// the same option.
std::vector<std::string> OptionToggleList::GetSelectedValuesEn() const {
    std::vector<std::string> values;
    values.reserve(_selectedButtons.size());
    for (const OptionToggle* toggle : _selectedButtons) values.push_back(toggle->GetObject().Name());
    return values;
}

std::vector<std::string> OptionToggleList::GetSelectedValuesLocalized() const {
    std::vector<std::string> values;
    values.reserve(_selectedButtons.size());
    for (const OptionToggle* toggle : _selectedButtons) {
        const RichTextLabel* label = LabelOf(*toggle);
        values.push_back(label != nullptr ? label->text : toggle->GetObject().Name());
    }
    return values;
}

void OptionToggleList::SetSelectedValue(const std::vector<std::string>& values, const std::string& selectedLanguage,
                                        std::optional<Names> ToggleButtonsNames_en,
                                        std::optional<Names> ToggleButtonsNames_es,
                                        std::optional<Names> ToggleButtonsNames_ro) {
    IntitializeComponent(std::move(ToggleButtonsNames_en), std::move(ToggleButtonsNames_es),
                         std::move(ToggleButtonsNames_ro));
    SetLocalizedValues(selectedLanguage);
    _selectedButtons.clear();
    for (OptionToggle* toggle : _toggleButtons) {
        // Matching is by English name: a value with no option is ignored, and two options with the
        // same name are both selected.
        const bool selected = std::find(values.begin(), values.end(), toggle->GetObject().Name()) != values.end();
        Paint(*toggle, selected);
        toggle->IsSelected = selected;
        if (selected) _selectedButtons.push_back(toggle);
    }
}

bool OptionToggleList::IsToggleValid() const {
    // Exactly the limit is required, not merely up to it: with a limit of 3, two choices are not
    // valid.
    return static_cast<int>(_selectedButtons.size()) == MaxNumberOfSelectedButtons;
}

void OptionToggleList::OnToggleClicked(OptionToggle& toggle) {
    if (toggle.IsSelected) {
        if (EnforceOneItemSelected && _selectedButtons.size() == 1) return;
        Paint(toggle, false);
        std::erase(_selectedButtons, &toggle);
    } else {
        const RichTextLabel* label = LabelOf(toggle);
        // Raised before the selection changes, so a handler that asks for the selected values
        // still gets the previous ones.
        OnGroupSelectionChangedEvent.Raise(label != nullptr ? label->text : toggle.GetObject().Name());
        Paint(toggle, true);
        _selectedButtons.push_back(&toggle);
    }
    toggle.IsSelected = !toggle.IsSelected;
    // With a limit of 2 and A, B selected, clicking C gives A, B, C; A, at the front, is dropped,
    // leaving B, C.
    if (static_cast<int>(_selectedButtons.size()) > MaxNumberOfSelectedButtons) {
        OptionToggle* oldest = _selectedButtons.front();
        _selectedButtons.erase(_selectedButtons.begin());
        oldest->IsSelected = false;
        Paint(*oldest, false);
    }
}

// Changes colours only; callers update IsSelected and _selectedButtons themselves.
void OptionToggleList::Paint(OptionToggle& toggle, bool selected) const {
    if (Image* background = BackgroundOf(toggle))
        background->color = selected ? SelectedButtonColor : DefaultButtonColor;
    if (RichTextLabel* label = LabelOf(toggle)) label->color = selected ? SelectedTextColor : DefaultTextColor;
}

}  // namespace companion
