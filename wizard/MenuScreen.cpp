/*
 * Supplies the shared behaviour of the wizard's pages. SetTexts only stores strings; LocalizeMenu
 * later picks one language and writes it to whichever labels exist. The subtitle's look captured
 * in Awake is the reference that both OnEnable and the highlight routines return to.
 */
#include "wizard/MenuScreen.h"

#include <stdexcept>
#include <utility>

#include "config/Languages.h"
#include "config/PlayerBotConfiguration.h"
#include "platform/engine/Time.h"
#include "platform/engine/ui/RichTextLabel.h"

namespace companion {

// An override must call this first: otherwise OnEnable would apply the initial font size of 0.
void MenuScreen::Awake() {
    if (UnderTittleMessage == nullptr) return;
    UnderTitleInitialColor = UnderTittleMessage->color;
    UnderTitleInitialSize = UnderTittleMessage->fontSize;
}

void MenuScreen::OnEnable() {
    if (UnderTittleMessage == nullptr) return;
    UnderTittleMessage->color = UnderTitleInitialColor;
    UnderTittleMessage->fontSize = UnderTitleInitialSize;
}

// Throws so that a page lacking its own test fails loudly when asked; saving does the same,
// whereas relabelling is optional and defaults to nothing.
bool MenuScreen::IsScreenReady() { throw std::logic_error("Not implemented"); }

void MenuScreen::HighlightMissingItemsInMenu() {
    StartRoutine(ChangeColor());
    StartRoutine(Scale(HighlightScale, HighlightDuration));
}

bool MenuScreen::SaveScreenConfiguration(PlayerBotConfiguration&) { throw std::logic_error("Not implemented"); }

void MenuScreen::LocalizeScreen(const std::string&) {}

bool MenuScreen::SetupScreen(PlayerBotConfiguration& playerBotConfiguration) {
    LocalizeMenu(playerBotConfiguration.Language.value_or(""));
    return true;
}

void MenuScreen::LocalizeMenu(const std::string& language) {
    const Languages chosen = LanguageFromName(language);
    const auto pick = [chosen](const std::string& en, const std::string& ro, const std::string& es) {
        // English is the fallback for every value other than the two tested.
        return chosen == Languages::Română ? ro : chosen == Languages::Español ? es : en;
    };
    if (UnderTittleMessage != nullptr)
        UnderTittleMessage->text = pick(_underTitleText, _underTitleText_Ro, _underTitleText_Es);
    if (TitleMessage != nullptr) TitleMessage->text = pick(_titleText, _titleText_Ro, _titleText_Es);
}

void MenuScreen::SetTexts(std::string title, std::string titleRo, std::string titleEs, std::string underTitle,
                          std::string underTitleRo, std::string underTitleEs) {
    _titleText = std::move(title);
    _titleText_Ro = std::move(titleRo);
    _titleText_Es = std::move(titleEs);
    _underTitleText = std::move(underTitle);
    _underTitleText_Ro = std::move(underTitleRo);
    _underTitleText_Es = std::move(underTitleEs);
}

Routine MenuScreen::ChangeColor() {
    if (UnderTittleMessage == nullptr) co_return;
    UnderTittleMessage->color = HighlightColor;
    co_await WaitForSeconds{HighlightDuration};
    UnderTittleMessage->color = UnderTitleInitialColor;
}

Routine MenuScreen::Scale(float scaleValue, double duration) {
    if (UnderTittleMessage == nullptr) co_return;
    // Taken from the captured size, not the current one, so a pulse started while another has the
    // text enlarged does not grow it further.
    const float startSize = UnderTitleInitialSize;
    const float largeSize = scaleValue * startSize;
    const double t0 = GetTime().GameTime();
    // Each turn waits twice 0.2 s, so a duration of 2.0 s gives about five pulses; a size of 20
    // alternates with 22. Time is tested only between turns, so the last pulse finishes even if it
    // runs past the duration.
    while (GetTime().GameTime() - t0 < duration) {
        UnderTittleMessage->fontSize = largeSize;
        co_await WaitForSeconds{HighlightStep};
        UnderTittleMessage->fontSize = startSize;
        co_await WaitForSeconds{HighlightStep};
    }
    UnderTittleMessage->fontSize = startSize;
}

}  // namespace companion
