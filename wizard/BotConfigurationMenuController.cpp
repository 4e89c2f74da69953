/*
 * Runs the setup wizard as a walk over an ordered list of pages that fill one working profile.
 * Loading waits for both the server configuration and the cloud store; a readable stored profile
 * is published and closes the menu, otherwise the first page opens with defaults. Next saves the
 * page being left, while Close saves each page that is ready, and both finish through the same
 * routine, which stores the profile before publishing it. A shared flag refuses navigation, edits
 * and further cloud work while a save or delete is pending. Coroutines keep only a weak reference
 * across a cloud call, since the controller may be destroyed meanwhile.
 */
#include "wizard/BotConfigurationMenuController.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "avatar/CharacterProperties.h"
#include "config/CloudSaveManager.h"
#include "config/ConfigurationManager.h"
#include "config/Languages.h"
#include "config/PlayerBotConfiguration.h"
#include "platform/engine/Bind.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/RichTextLabel.h"
#include "platform/json/Json.h"
#include "platform/json/JsonError.h"
#include "platform/log/Log.h"
#include "platform/text/ValidUtf8.h"
#include "wizard/BotAvatar.h"
#include "wizard/LanguageScreen.h"
#include "wizard/MenuScreen.h"

namespace companion {
namespace {

// English leaves the switch for the shared return, so a value outside the listed cases would also
// get the English label.
const char* NextText(const std::string& language) {
    switch (LanguageFromName(language)) {
        case Languages::Română:
            return "Următorul";
        case Languages::Español:
            return "Siguiente";
        case Languages::English:
            break;
    }
    return "Next";
}

// Used when Next is about to enter the last page; going back or reopening the wizard restores the
// label from NextText.
const char* FinishText(const std::string& language) {
    switch (LanguageFromName(language)) {
        case Languages::Română:
            return "Finalizează";
        case Languages::Español:
            return "Finalizar";
        case Languages::English:
            break;
    }
    return "Finish";
}

// The page is one-based, so callers holding an index add one: index 0 of nine pages gives "1/9".
std::string Counter(int page, int count) { return std::to_string(page) + "/" + std::to_string(count); }

// The profile with every text made valid UTF-8 (U+FFFD for what is not), the one thing its JSON form
// refuses. Text typed into the pages is valid already; this serves a record that got such text
// some other way, so that it is still saved rather than leaving the wizard unable to close.
PlayerBotConfiguration WithValidText(PlayerBotConfiguration profile) {
    const auto fix = [](std::string& text) { text = ValidUtf8(text); };
    // An unset field stays unset; the repair never turns a missing text into an empty one.
    const auto fixOptional = [&](std::optional<std::string>& text) {
        if (text) fix(*text);
    };
    const auto fixList = [&](std::optional<std::vector<std::string>>& list) {
        if (list) {
            for (std::string& text : *list) fix(text);
        }
    };
    // The loop goes through pointers so that it changes the fields of the local copy in place. A
    // text field added to the profile needs adding here too, or the second write in
    // SavePlayerBotConfiguration could throw again.
    for (auto* text : {&profile.BotName, &profile.PlayerName, &profile.PlayerPronoun, &profile.PlayerPronoun_loc,
                       &profile.BotPronoun, &profile.BotPronoun_loc, &profile.RelationDesc, &profile.RelationDesc_loc,
                       &profile.UsedAvatartName, &profile.Language}) {
        fixOptional(*text);
    }
    fix(profile.QuotedCharacter);
    fix(profile.QuotedCharacter_loc);
    fixList(profile.ChoosenBotTraits);
    fixList(profile.ChoosenBotTraits_loc);
    return profile;
}

}  // namespace

// Scope guard for the flag that blocks the wizard during a cloud call. Its destructor also runs
// when the awaited call throws, so a failed save or delete does not leave the buttons dead. The
// flag is a plain bool, not a count, so guards must not overlap; each user checks the flag before
// making one.
class BotConfigurationMenuController::CloudOperation {
public:
    explicit CloudOperation(BotConfigurationMenuController& owner)
        : owner_(owner.WeakSelf<BotConfigurationMenuController>()) {
        // Raised before the first suspension, so a second click that arrives while the call is
        // pending is already refused.
        owner.cloudOperationInProgress_ = true;
    }
    ~CloudOperation() {
        if (const auto owner = owner_.lock()) owner->cloudOperationInProgress_ = false;
    }
    // A copy would lower the flag when destroyed, while the original operation was still running.
    CloudOperation(const CloudOperation&) = delete;
    CloudOperation& operator=(const CloudOperation&) = delete;

private:
    // Weak, because the guard lives in a coroutine that can outlast the controller.
    std::weak_ptr<BotConfigurationMenuController> owner_;
};

// The working profile is never null, even before loading ends, so handlers can dereference it
// without a check.
BotConfigurationMenuController::BotConfigurationMenuController()
    : _botConfigurationUnderConstruction(std::make_shared<PlayerBotConfiguration>()) {}

// Puts up the loading screen and the menu, then connects the events. Nothing is loaded here
// directly; that waits for the two ready events.
void BotConfigurationMenuController::Awake() {
    if (LanguageScreen != nullptr) {
        subscriptions_.push_back(LanguageScreen->LanguageSelectedEvent.Subscribe(
            Bind(this, &BotConfigurationMenuController::OnLanguageSelected)));
    }
    SetShown(LoadingScreen, true);
    SetShown(NextButton, true);
    SetShown(TotpBar, true);
    ShowMenu(true);
    SetShown(PrevButton, false);

    // Both ready events share this handler because either may come first. If the configuration
    // arrives first, FinishLoading returns at once, and the cloud store's event then does the
    // loading.
    const auto finishLoading = Bind(this, [](BotConfigurationMenuController& self) { self.FinishLoading().Forget(); });
    if (ConfigurationManager != nullptr) {
        subscriptions_.push_back(ConfigurationManager->OnApplicationServerConfigurationReady.Subscribe(finishLoading));
    }
    if (CloudSaveManager != nullptr) {
        subscriptions_.push_back(CloudSaveManager->CloudSaveManagerReadyEvent.Subscribe(finishLoading));
    }

    // A control that is not wired is skipped, so a scene may leave out some of the buttons.
    const auto bind = [this](Button* button, auto handler) {
        if (button != nullptr) subscriptions_.push_back(button->onClick.Subscribe(Bind(this, handler)));
    };
    // NextButton is the part that is shown, hidden and labelled; the clickable Button is looked up
    // from it.
    bind(NextButton != nullptr ? NextButton->GetComponentInChildren<Button>() : nullptr,
         [](BotConfigurationMenuController& self) { self.NextButtonClicked().Forget(); });
    bind(PrevButton, [](BotConfigurationMenuController& self) { self.PrevButtonClicked().Forget(); });
    bind(CloseButton, [](BotConfigurationMenuController& self) { self.CloseButtonClicked().Forget(); });
    bind(EditSavedConfiguration, [](BotConfigurationMenuController& self) { self.OpenForEditSavedConfiguration(); });
    bind(OpenMenuAtSelectQuotedCharacter,
         [](BotConfigurationMenuController& self) { self.OpenSelectQuotedCharacter(); });
    bind(DeletePlayerData, [](BotConfigurationMenuController& self) { self.DeleteButtonClicked().Forget(); });
}

// The loading screen counts as visible too, so this is true from startup until loading has chosen
// to close the menu.
bool BotConfigurationMenuController::IsMenuVisible() const {
    return (LoadingScreen != nullptr && LoadingScreen->ActiveInHierarchy()) ||
           (MenuRoot != nullptr && MenuRoot->ActiveInHierarchy());
}

void BotConfigurationMenuController::EscapePressed() {
    if (MenuRoot == nullptr || !MenuRoot->ActiveInHierarchy()) return;
    const bool closeUsable =
        CloseButton != nullptr && CloseButton->IsActiveAndEnabled() && CloseButton->IsInteractable();
    // Escape goes back a page, and closes only from the first page with a usable Close button. In
    // a first run Close is not usable, so Escape on the first page reaches PrevButtonClicked,
    // which does nothing at index 0.
    if (_activeSetupScreenIndex != 0 || !closeUsable) {
        PrevButtonClicked().Forget();
    } else {
        CloseButtonClicked().Forget();
    }
}

void BotConfigurationMenuController::EnterPressed() {
    if (MenuRoot == nullptr || !MenuRoot->ActiveInHierarchy()) return;
    // Enter takes the Close path, which saves each ready page rather than the last one alone.
    if (_activeSetupScreenIndex == PageCount() - 1) CloseButtonClicked().Forget();
}

// The event is raised before any object changes, so a listener to OnMenuClosed still finds the
// menu active.
void BotConfigurationMenuController::ShowMenu(bool show) {
    if (show) {
        OnMenuOpen.Raise();
        SetShown(MenuRoot, true);
        SetShown(MenuCharacters, true);
        SetShown(MenuCamera, true);
    } else {
        OnMenuClosed.Raise();
        SetShown(MenuCamera, false);
        SetShown(MenuRoot, false);
        SetShown(MenuCharacters, false);
    }
}

// Supplies the starting profile for a first run, after a delete, and for an edit when no profile
// is published. Without a server configuration, or with an empty character list, the quoted
// character stays empty.
std::shared_ptr<PlayerBotConfiguration> BotConfigurationMenuController::BuildDefaultBotConfigUnderConstructions()
    const {
    auto profile = std::make_shared<PlayerBotConfiguration>();
    profile->Language = "English";
    const auto configuration =
        ConfigurationManager != nullptr ? ConfigurationManager->ApplicationServerConfiguration() : nullptr;
    if (configuration != nullptr) {
        const auto& characters = configuration->ChatConfigurations.ChatConfiguration.AvailableCharacters;
        if (!characters.empty()) {
            // The default language is English, so the localized name is the same text: a list
            // starting with "No Custumization" puts that in both fields.
            profile->QuotedCharacter = characters.front();
            profile->QuotedCharacter_loc = characters.front();
        }
    }
    return profile;
}

// May run several times, once for each ready event and again after another sign-in, so it sets the
// page state from scratch.
Task<void> BotConfigurationMenuController::FinishLoading() {
    if (ConfigurationManager == nullptr || CloudSaveManager == nullptr) co_return;
    if (!ConfigurationManager->ApplicationServerConfigurationReady() || !CloudSaveManager->CloudSaveManagerReady()) {
        co_return;
    }
    const auto weak = WeakSelf<BotConfigurationMenuController>();
    const std::string stored = co_await CloudSaveManager->GetUserData(BotConfigurationKey);
    // Holds the controller alive for the rest of the function, which makes the member accesses
    // below valid after the suspension.
    const auto self = weak.lock();
    if (!self) co_return;

    std::shared_ptr<PlayerBotConfiguration> saved;
    // An empty text means nothing is stored and leads to the same fresh start as an unreadable
    // profile.
    if (!stored.empty()) {
        try {
            saved = std::make_shared<PlayerBotConfiguration>(Json::Read<PlayerBotConfiguration>(stored));
        } catch (const JsonError& error) {
            // An unreadable profile would keep the app on its loading screen at every start; the
            // wizard starts afresh instead, and the stored value stays until it is replaced.
            Log::Error(std::string("The stored companion profile cannot be read, starting the setup again: ") +
                       error.what());
        }
    }

    if (!saved) {
        _activeSetupScreenIndex = 0;
        // A repeated load (after another sign-in) may find the user on a later page.
        for (int page = 1; page < PageCount(); ++page) ShowPage(page, false);
        SetShown(PrevButton, false);
        ShowPage(0, true);
        _botConfigurationUnderConstruction = BuildDefaultBotConfigUnderConstructions();
        SetNextButtonTextToNext(_botConfigurationUnderConstruction->Language.value_or(""));
        // Only the first page is set up; NextButtonClicked sets up each later page on entering it,
        // when the earlier answers are in the profile.
        if (MenuScreen* first = ScreenAt(0)) first->SetupScreen(*_botConfigurationUnderConstruction);
        SetCounter("1/" + std::to_string(PageCount()));
    } else {
        // The lookup falls back to the first model for an empty or unknown name, so the result is
        // null only without models or without the avatar page.
        CharacterProperties* properties =
            BotAvatarScreen != nullptr ? BotAvatarScreen->GetAvatarProperties(saved->UsedAvatartName.value_or(""))
                                       : nullptr;
        saved->AvatarProperties = properties;
        // Only an empty name is filled in from the model found. An unknown stored name is kept,
        // although the properties are then those of the first model.
        if (saved->UsedAvatartName.value_or("").empty() && properties != nullptr) {
            saved->UsedAvatartName = properties->GetObject().Name();
        }
        // Falls back to the head of the English list, the same choice a new profile gets.
        if (saved->QuotedCharacter.empty()) {
            if (const auto configuration = ConfigurationManager->ApplicationServerConfiguration()) {
                const auto& characters = configuration->ChatConfigurations.ChatConfiguration.AvailableCharacters;
                if (!characters.empty()) saved->QuotedCharacter = characters.front();
            }
        }
        // Published before the event, so a listener that asks for the profile at that moment gets
        // the loaded one.
        ConfigurationManager->SetPlayerBotConfiguration(saved);
        OnMenuOpenAtStartNotNeeded.Raise();
        ShowMenu(false);
    }
    // Hidden last, so the first page is prepared, or the menu closed, before the loading screen
    // uncovers it.
    SetShown(LoadingScreen, false);
}

// Leaves the current page if it is complete, finishes the wizard from the last page, and otherwise
// stays and marks what is missing.
Task<void> BotConfigurationMenuController::NextButtonClicked() {
    if (cloudOperationInProgress_) co_return;
    const int i = _activeSetupScreenIndex;
    const int n = PageCount();
    MenuScreen* screen = ScreenAt(i);
    if (screen == nullptr) co_return;
    const auto profile = _botConfigurationUnderConstruction;

    // Changes the label ahead of the page switch: with nine pages this happens at index 7, on the
    // way from "8/9" to "9/9".
    if (i == n - 2 && screen->IsScreenReady()) SetNextLabel(FinishText(profile->Language.value_or("")));
    if (i == n - 1 && screen->IsScreenReady()) {
        screen->SaveScreenConfiguration(*profile);
        const auto weak = WeakSelf<BotConfigurationMenuController>();
        {
            // The inner scope lowers the flag before the menu closes, so listeners to the closing
            // events find the wizard unblocked. If the save throws, the flag is lowered as well
            // but the menu stays open, and the user can press Next again.
            CloudOperation operation(*this);
            co_await SavePlayerBotConfiguration();
        }
        if (!weak.lock()) co_return;
        ShowMenu(false);
        OnMenuClosedAfterAppStart.Raise();
    } else if (screen->IsScreenReady()) {
        ShowPage(i, false);
        ShowPage(i + 1, true);
        // Must come before the next page's SetupScreen, which reads the same profile and would
        // otherwise miss the answer just given.
        screen->SaveScreenConfiguration(*profile);
        _activeSetupScreenIndex = i + 1;
        // Here i is the index being left, so the new one-based position is i + 2: leaving index 0
        // of nine shows "2/9".
        SetCounter(Counter(i + 2, n));
        if (MenuScreen* next = ScreenAt(i + 1)) next->SetupScreen(*profile);
        SetShown(PrevButton, _activeSetupScreenIndex != 0);
    } else {
        screen->HighlightMissingItemsInMenu();
    }
}

// Goes back without saving the page or setting up the earlier one again, so both keep what their
// widgets hold. Nothing is awaited, hence the already completed task.
Task<void> BotConfigurationMenuController::PrevButtonClicked() {
    if (cloudOperationInProgress_) return Task<void>::FromResult();
    const int i = _activeSetupScreenIndex;
    if (i == 0) return Task<void>::FromResult();
    ShowPage(i, false);
    ShowPage(i - 1, true);
    _activeSetupScreenIndex = i - 1;
    // The index being left equals the one-based number of the page before it: from index 3, shown
    // as "4/9", this gives "3/9".
    SetCounter(Counter(i, PageCount()));
    if (_activeSetupScreenIndex == 0) SetShown(PrevButton, false);
    // Needed when leaving the last page, whose label is the finishing one.
    SetNextButtonTextToNext(_botConfigurationUnderConstruction->Language.value_or(""));
    return Task<void>::FromResult();
}

void BotConfigurationMenuController::OpenForEditSavedConfiguration() { OpenForEditSavedConfigurationAtPage(0); }

void BotConfigurationMenuController::OpenSelectQuotedCharacter() {
    // The character page is the last one. With no pages this passes -1, which the range check in
    // the callee refuses.
    OpenForEditSavedConfigurationAtPage(PageCount() - 1);
}

// Reopens the wizard on any page with a private copy of the published profile, or with defaults if
// there is none.
void BotConfigurationMenuController::OpenForEditSavedConfigurationAtPage(int pageIndex) {
    if (cloudOperationInProgress_ || pageIndex < 0 || pageIndex >= PageCount()) return;
    ShowMenu(true);
    SetShown(CloseButton, true);
    SetShown(PrevButton, true);
    // A copy of the store's record: a turn may be reading the current profile on a worker meanwhile,
    // so the pages never write into it; the edited copy replaces it when the wizard saves.
    const auto profile = ConfigurationManager != nullptr ? ConfigurationManager->PlayerBotConfiguration() : nullptr;
    _botConfigurationUnderConstruction = profile != nullptr ? std::make_shared<PlayerBotConfiguration>(*profile)
                                                            : BuildDefaultBotConfigUnderConstructions();
    SetNextButtonTextToNext(_botConfigurationUnderConstruction->Language.value_or(""));
    for (int page = 0; page < PageCount(); ++page) ShowPage(page, false);
    _activeSetupScreenIndex = pageIndex;
    ShowPage(pageIndex, true);
    SetCounter(Counter(pageIndex + 1, PageCount()));
    // Every page is set up, not just the visible one, because Close saves all ready pages. A page
    // the user never visited would otherwise write old widget contents over the profile.
    for (int page = 0; page < PageCount(); ++page) {
        if (MenuScreen* screen = ScreenAt(page)) screen->SetupScreen(*_botConfigurationUnderConstruction);
    }
}

void BotConfigurationMenuController::SetNextButtonTextToNext(const std::string& language) {
    SetNextLabel(NextText(language));
}

// Serializes, stores, then publishes. If storing throws, publishing is skipped and readers keep
// the profile they had; the error reaches the awaiting handler.
Task<void> BotConfigurationMenuController::SavePlayerBotConfiguration() {
    if (CloudSaveManager == nullptr || ConfigurationManager == nullptr) co_return;
    // What is stored and what is published are one snapshot; the record under construction stays the
    // wizard's own, so a later edit never changes a profile that readers already hold.
    auto snapshot = std::make_shared<PlayerBotConfiguration>(*_botConfigurationUnderConstruction);
    std::string json;
    try {
        json = Json::Write(*snapshot);
    } catch (const JsonError& error) {
        Log::Error(std::string("The companion profile cannot be saved as it is (") + error.what() +
                   "); it is saved with U+FFFD in place of the text that is not UTF-8");
        *snapshot = WithValidText(std::move(*snapshot));
        *_botConfigurationUnderConstruction = *snapshot;
        // The repaired text was also copied into the working profile, so a later save starts from
        // it. An error from this second write is not caught here.
        json = Json::Write(*snapshot);
    }
    // Read-only from here on, since it is about to be shared with readers on other threads.
    const std::shared_ptr<const PlayerBotConfiguration> profile = std::move(snapshot);
    const auto weak = WeakSelf<BotConfigurationMenuController>();
    co_await CloudSaveManager->SaveUserData(BotConfigurationKey, std::move(json));
    // If the controller is gone the profile has been stored but is not published from here, as the
    // manager pointer is a member.
    if (!weak.lock()) co_return;
    ConfigurationManager->SetPlayerBotConfiguration(profile);
}

Task<void> BotConfigurationMenuController::CloseButtonClicked() {
    if (cloudOperationInProgress_) co_return;
    const auto profile = _botConfigurationUnderConstruction;
    for (int page = 0; page < PageCount(); ++page) {
        MenuScreen* screen = ScreenAt(page);
        // An incomplete page is skipped and its fields keep their earlier values. If the name
        // input is cleared while the working profile says "Ana", "Ana" is what gets stored.
        if (screen != nullptr && screen->IsScreenReady()) screen->SaveScreenConfiguration(*profile);
    }
    const auto weak = WeakSelf<BotConfigurationMenuController>();
    {
        CloudOperation operation(*this);
        co_await SavePlayerBotConfiguration();
    }
    if (!weak.lock()) co_return;
    // Raises OnMenuClosed alone; OnMenuClosedAfterAppStart belongs to finishing through Next.
    ShowMenu(false);
}

// Deletes the stored record first and touches local state only once that has succeeded.
Task<void> BotConfigurationMenuController::DeleteButtonClicked() {
    if (cloudOperationInProgress_ || CloudSaveManager == nullptr) co_return;
    const auto weak = WeakSelf<BotConfigurationMenuController>();
    {
        CloudOperation operation(*this);
        // A failed delete leaves everything as it was; the error travels to the caller.
        co_await CloudSaveManager->DeleteUserData(BotConfigurationKey);
    }
    if (!weak.lock()) co_return;
    if (ConfigurationManager != nullptr) ConfigurationManager->ClearPlayerBotConfiguration();
    _botConfigurationUnderConstruction = BuildDefaultBotConfigUnderConstructions();
    // With no saved profile there is nothing to return to, so the wizard has to be completed
    // through Next, as in a first run.
    SetShown(CloseButton, false);
    for (int page = 0; page < PageCount(); ++page) {
        // Resets the hidden pages as well, so none keeps showing the deleted answers when the user
        // reaches it.
        if (MenuScreen* screen = ScreenAt(page)) screen->SetupScreen(*_botConfigurationUnderConstruction);
    }
}

// Changes labels only; the profile gets the language when the language page is saved. Hidden pages
// are translated too, because going back shows a page without setting it up again.
void BotConfigurationMenuController::OnLanguageSelected(const std::string& newLanguage) {
    SetNextButtonTextToNext(newLanguage);
    for (int page = 0; page < PageCount(); ++page) {
        if (MenuScreen* screen = ScreenAt(page)) screen->LocalizeScreen(newLanguage);
    }
}

// Null for an index out of range, an empty slot or an object without a MenuScreen, so callers need
// just one check.
MenuScreen* BotConfigurationMenuController::ScreenAt(int index) const {
    if (index < 0 || index >= PageCount() || SetupScreens[static_cast<std::size_t>(index)] == nullptr) return nullptr;
    return SetupScreens[static_cast<std::size_t>(index)]->GetComponent<MenuScreen>();
}

void BotConfigurationMenuController::ShowPage(int index, bool show) const {
    // An index outside the list is ignored, so callers may pass a neighbouring page without
    // checking it.
    if (index >= 0 && index < PageCount()) SetShown(SetupScreens[static_cast<std::size_t>(index)], show);
}

void BotConfigurationMenuController::SetCounter(const std::string& text) const {
    if (CurentScreenPositionText != nullptr) CurentScreenPositionText->text = text;
}

void BotConfigurationMenuController::SetNextLabel(const std::string& text) const {
    if (NextButton == nullptr) return;
    if (auto* label = NextButton->GetComponentInChildren<RichTextLabel>()) label->text = text;
}

void BotConfigurationMenuController::SetShown(SceneObject* object, bool shown) {
    if (object != nullptr) object->SetActive(shown);
}

// Switches the whole object that owns the component, so its children are hidden along with it.
void BotConfigurationMenuController::SetShown(Component* component, bool shown) {
    if (component != nullptr) component->GetObject().SetActive(shown);
}

}  // namespace companion
