#pragma once
// BuildWizard: the composition root's part for the setup wizard. It builds the wizard's object tree
// in a scene that is not loaded yet (the menu root with its nine pages, top bar, Next button, option
// lists from the scene data, the loading overlay, the character view and the two buttons of the main
// screen that reopen the wizard), gives every UI object a RectTransform in reference pixels so that
// a front-end can draw it, and wires the controller and pages to the services it is handed. The
// wizard's root and the loading screen carry an opaque backdrop (sprite "sky"), so a front-end that
// draws them over the main screen shows the pages alone.
//
// Object names are stable, so ui-scripts and tests find the widgets by path:
//   BotConfigurationMenu/TopBar/PrevButton, .../TopBar/CloseButton, .../TopBar/Counter
//   BotConfigurationMenu/NextButton (its label: BotConfigurationMenu/NextButton/Label)
//   BotConfigurationMenu/<Page>/Title, .../Subtitle; pages in order: LanguagePage, PlayerNamePage,
//   PlayerPronounsPage, BotNamePage, BotPronounsPage, BotAvatarPage, BotTraitsPage, RelationPage,
//   QuotedCelebrityPage
//   option lists: BotConfigurationMenu/<Page>/Options/<English value> (LanguagePage, the pronoun,
//   traits, relation and celebrity pages)
//   BotConfigurationMenu/LanguagePage/PrivacyButton, .../TermsButton
//   BotConfigurationMenu/PlayerNamePage/Input, .../DeletePlayerData, .../DeleteWarning
//   BotConfigurationMenu/BotNamePage/Input, BotConfigurationMenu/SeeThroughMask
//   BotConfigurationMenu/BotAvatarPage/NextAvatarButton, .../PrevAvatarButton,
//   .../BotAvatarPage/MenuCharacters/<avatar name> (the models, drawn only with their page)
//   BotConfigurationMenu/QuotedCelebrityPage/Disclaimer
//   LoadingScreen (its wheel: LoadingScreen/LoadingWheel), MenuCamera,
//   MainScreen/EditSavedConfiguration, MainScreen/OpenMenuAtSelectQuotedCharacter
//   BotConfigurationMenuController (the controller's own object)
//
// Threads: main thread, before the scene loads.

#include <string>
#include <vector>

namespace companion {

class ApplicationService;
class BotAvatar;
class BotConfigurationMenuController;
class Button;
class CloudSaveManager;
class ConfigurationManager;
class Scene;
class SceneObject;

struct WizardReferences {
    ConfigurationManager& configuration;
    CloudSaveManager& cloudSave;
    ApplicationService& application;
    // The deployment's privacy policy and terms of use pages.
    std::string privacyPolicyUrl;
    std::string termsOfUseUrl;
    // The avatar models shown behind the pages and the camera object of that view, when the scene
    // already has them; built from the scene data otherwise. Each model carries a
    // CharacterProperties with its voice.
    SceneObject* menuCharacters = nullptr;
    SceneObject* menuCamera = nullptr;
};

// What the rest of the composition root wires to.
struct WizardObjects {
    BotConfigurationMenuController* controller = nullptr;
    SceneObject* menuRoot = nullptr;
    // "Delete Account": the chat generator listens to it too (its DeletePlayerData).
    Button* deletePlayerData = nullptr;
    Button* editSavedConfiguration = nullptr;
    Button* openMenuAtSelectQuotedCharacter = nullptr;
    // The avatar page, which swipes page through (an AvatarChooser).
    BotAvatar* avatarScreen = nullptr;
    SceneObject* menuCharacters = nullptr;
    // For the shell's screen utilities: the two name fields, the Next key and the option grids of
    // two columns (traits, celebrities).
    SceneObject* playerNameInput = nullptr;
    SceneObject* botNameInput = nullptr;
    SceneObject* nextButton = nullptr;
    std::vector<SceneObject*> twoColumnGrids;
};

WizardObjects BuildWizard(Scene& scene, const WizardReferences& references);

}  // namespace companion
