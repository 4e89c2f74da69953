#pragma once
// BotConfigurationMenuController runs the companion setup wizard: a fixed row of pages that fill one
// companion profile, the page counter, the Next, Previous and Close buttons, and the profile's
// persistence as one JSON value under BotConfigurationKey in the player's cloud store. At start-up,
// once both the configuration and the cloud store are ready, it either applies the stored profile
// and closes without showing a page, or shows its first page (first run). Later it reopens for
// editing at the first or the last page, and deletes the stored profile ("Delete Account").
//
// Clicks that arrive while a save or a delete of the profile is still awaited are ignored until it
// completes: a second save or a delete racing a save would apply a profile the store no longer holds
// (or close the wizard twice), so only one cloud write of the profile is in flight at a time.
//
// A profile whose JSON form cannot be written (text that is not UTF-8, which the input fields no
// longer let in) is logged as an error and saved with U+FFFD in place of that text, so the wizard
// still closes and the start-up completes.
//
// The pages write into the wizard's own record, never into the current profile of
// ConfigurationManager, which a conversation turn reads on a worker: editing starts from a copy of
// it, and each save publishes a snapshot of the edited record as the new current profile.
//
// Threads: main thread only. The awaited cloud calls yield to the frame loop and their continuations
// come back on the main thread; input keeps being processed meanwhile.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/Subscription.h"
#include "platform/async/Task.h"
#include "platform/engine/Component.h"
#include "platform/engine/SceneRef.h"
#include "platform/wizard/SetupMenu.h"

namespace companion {

class BotAvatar;
class Button;
class CloudSaveManager;
class ConfigurationManager;
class LanguageScreen;
class MenuScreen;
class RichTextLabel;
class SceneObject;
struct PlayerBotConfiguration;

using MenuDelegate = std::function<void()>;

class BotConfigurationMenuController : public Component, public SetupMenu {
public:
    static inline const std::string BotConfigurationKey = "_playerBotConfiguration";

    BotConfigurationMenuController();

    // Scene references.
    SceneRef<companion::ConfigurationManager> ConfigurationManager;
    SceneRef<companion::CloudSaveManager> CloudSaveManager;
    SceneRef<SceneObject> MenuRoot;
    // The pages in order; each carries one MenuScreen.
    std::vector<SceneRef<SceneObject>> SetupScreens;
    SceneRef<companion::LanguageScreen> LanguageScreen;
    SceneRef<SceneObject> LoadingScreen;
    SceneRef<SceneObject> TotpBar;
    SceneRef<BotAvatar> BotAvatarScreen;
    // Holds the Next button and its label (the first of each among its children).
    SceneRef<SceneObject> NextButton;
    SceneRef<Button> PrevButton;
    SceneRef<Button> CloseButton;
    SceneRef<Button> DeletePlayerData;
    SceneRef<Button> EditSavedConfiguration;
    SceneRef<Button> OpenMenuAtSelectQuotedCharacter;
    SceneRef<RichTextLabel> CurentScreenPositionText;
    SceneRef<SceneObject> MenuCamera;
    SceneRef<SceneObject> MenuCharacters;

    bool IsMenuVisible() const override;
    void EscapePressed() override;
    void EnterPressed() override;
    Task<void> NextButtonClicked() override;
    Task<void> PrevButtonClicked() override;
    void OpenForEditSavedConfiguration();
    void OpenSelectQuotedCharacter();

    // For tests and front-ends.
    int ActiveSetupScreenIndex() const { return _activeSetupScreenIndex; }
    const std::shared_ptr<PlayerBotConfiguration>& BotConfigurationUnderConstruction() const {
        return _botConfigurationUnderConstruction;
    }
    // True while a save or delete of the profile is awaited.
    bool IsCloudOperationInProgress() const { return cloudOperationInProgress_; }

protected:
    void Awake() override;

private:
    // Marks one save or delete of the profile as in flight for as long as it lives.
    class CloudOperation;

    void ShowMenu(bool show);
    std::shared_ptr<PlayerBotConfiguration> BuildDefaultBotConfigUnderConstructions() const;
    Task<void> FinishLoading();
    void OpenForEditSavedConfigurationAtPage(int pageIndex);
    void SetNextButtonTextToNext(const std::string& language);
    Task<void> SavePlayerBotConfiguration();
    Task<void> CloseButtonClicked();
    Task<void> DeleteButtonClicked();
    void OnLanguageSelected(const std::string& newLanguage);

    MenuScreen* ScreenAt(int index) const;
    int PageCount() const { return static_cast<int>(SetupScreens.size()); }
    void ShowPage(int index, bool show) const;
    void SetCounter(const std::string& text) const;
    void SetNextLabel(const std::string& text) const;
    static void SetShown(SceneObject* object, bool shown);
    static void SetShown(Component* component, bool shown);

    int _activeSetupScreenIndex = 0;
    std::shared_ptr<PlayerBotConfiguration> _botConfigurationUnderConstruction;
    bool cloudOperationInProgress_ = false;
    std::vector<Subscription> subscriptions_;
};

}  // namespace companion
