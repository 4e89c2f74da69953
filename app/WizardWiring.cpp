/*
 * Builds the wizard, the loading screen and the main screen's two keys as scene objects, then
 * hands pointers to them to one BotConfigurationMenuController. AddPage appends each page to a
 * shared list, and the widgets that follow are put on the list's last entry, so a page must be
 * filled before the next one is added. The order of the AddPage calls becomes the controller's
 * page order. Pages, bars and the loading screen start hidden, and the returned WizardObjects
 * repeats the pointers other wiring needs.
 */
#include "app/WizardWiring.h"

#include <utility>
#include <vector>

#include "app/WizardSceneData.h"
#include "avatar/AvatarAnimatorAsset.h"
#include "avatar/CharacterProperties.h"
#include "config/CloudSaveManager.h"
#include "config/ConfigurationManager.h"
#include "platform/engine/ObjectTemplate.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/animation/Animator.h"
#include "platform/engine/animation/CharacterAppearance.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/GridLayout.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/RichTextLabel.h"
#include "shell/LoadinWheel.h"
#include "wizard/BotAvatar.h"
#include "wizard/BotConfigurationMenuController.h"
#include "wizard/BotNameScreen.h"
#include "wizard/BotPronounsScreen.h"
#include "wizard/BotTraitsScreen.h"
#include "wizard/InputFiledSaveTextOnCloseKeyboard.h"
#include "wizard/LanguageScreen.h"
#include "wizard/OptionToggle.h"
#include "wizard/OptionToggleList.h"
#include "wizard/PlayerNameScreen.h"
#include "wizard/PlayerPronounsScreen.h"
#include "wizard/QuotedCelebrityScreen.h"
#include "wizard/RelationScreen.h"

namespace companion {
namespace {

// Layout in pixels of the 1080 x 1920 reference screen.
constexpr Vector2 kTop{0.5f, 1.0f};
// Anchors are fractions of the parent, with x from left to right and y from bottom to top. Offsets
// therefore point inwards with a negative y from the top and a negative x from the right.
constexpr Vector2 kBottom{0.5f, 0.0f};
constexpr Vector2 kLeft{0.0f, 0.5f};
constexpr Vector2 kRight{1.0f, 0.5f};
constexpr Vector2 kCenter{0.5f, 0.5f};
constexpr Vector2 kTopRight{1.0f, 1.0f};
constexpr Vector2 kOptionCell{900.0f, 110.0f};
// Two of these and one gap fill the width of the options area: 440 + 20 + 440 = 900, the same as
// one kOptionCell.
constexpr Vector2 kTraitCell{440.0f, 110.0f};
constexpr Vector2 kCelebrityCell{440.0f, 110.0f};
constexpr Vector2 kOptionSpacing{20.0f, 20.0f};

// The pivot sits where the anchor is.
RectTransform& Place(SceneObject& object, Vector2 anchor, Vector2 position, Vector2 size) {
    // The anchor is passed twice, as anchor and as pivot, so an offset measures from edge to edge.
    // With kRight and x = -30, the object's right edge lies 30 pixels inside its parent's.
    return RectTransform::Place(object, anchor, anchor, position, size);
}

// The text is left unset; callers keep the returned reference for whoever fills it in.
RichTextLabel& AddLabel(SceneObject& parent, std::string name, Vector2 anchor, Vector2 position, Vector2 size,
                        float fontSize, Color color = WizardSceneData::TextColor) {
    SceneObject& object = parent.CreateChild(std::move(name));
    Place(object, anchor, position, size);
    auto& label = object.AddComponent<RichTextLabel>();
    label.fontSize = fontSize;
    label.color = color;
    return label;
}

// A button with a background image and its label as the child "Label".
Button& AddButton(SceneObject& parent, std::string name, std::string sprite, std::string text, Vector2 anchor,
                  Vector2 position, Vector2 size, Color color = WizardSceneData::ButtonColor,
                  Color textColor = WizardSceneData::ButtonTextColor) {
    SceneObject& object = parent.CreateChild(std::move(name));
    Place(object, anchor, position, size);
    auto& image = object.AddComponent<Image>();
    image.sprite = std::move(sprite);
    image.color = color;
    auto& button = object.AddComponent<Button>();
    // The label has an object of its own, stretched over the button, so the background image and
    // the text can be coloured separately. Icon keys pass an empty text and keep the empty label.
    SceneObject& labelObject = object.CreateChild("Label");
    RectTransform::Stretch(labelObject);
    auto& label = labelObject.AddComponent<RichTextLabel>();
    label.text = std::move(text);
    label.fontSize = WizardSceneData::SubtitleFontSize;
    label.color = textColor;
    return button;
}

ObjectTemplate OptionTemplate(Vector2 size) {
    // The size is captured by value because the builder may run after this function has returned,
    // when a reference to the parameter would dangle.
    return ObjectTemplate("Option", [size](SceneObject& root) {
        auto& rect = root.AddComponent<RectTransform>();
        rect.size = size;
        root.AddComponent<Image>().sprite = "option";
        root.AddComponent<Button>();
        root.AddComponent<OptionToggle>();
        SceneObject& labelObject = root.CreateChild("Label");
        RectTransform::Stretch(labelObject);
        labelObject.AddComponent<RichTextLabel>().fontSize = WizardSceneData::OptionFontSize;
    });
}

// Null options leave the three name lists empty, for a page whose options are supplied later. The
// height must hold the rows: 14 traits in two columns make 7 rows, 7 * 110 + 6 * 20 = 890 of the
// 1000 given.
OptionToggleList& AddOptions(SceneObject& page, const WizardOptionSet* options, int limit, bool enforceOne,
                             Vector2 cell, int columns, float height) {
    SceneObject& object = page.CreateChild("Options");
    // Starts 520 below the top of the page, 60 under the subtitle, which ends at 350 + 110 = 460.
    Place(object, kTop, {0.0f, -520.0f}, {900.0f, height});
    auto& grid = object.AddComponent<GridLayout>();
    grid.cellSize = cell;
    grid.spacing = kOptionSpacing;
    grid.constraintCount = columns;
    auto& list = object.AddComponent<OptionToggleList>();
    // The template and the grid get the same cell size, so a new option already has the size the
    // grid lays out.
    list.ToggleButtonTemplate = OptionTemplate(cell);
    if (options != nullptr) {
        // Copies of the scene data, so a list can change its names without touching the shared
        // set. The three arrays must stay parallel.
        list.ToggleButtonsNames = options->english;
        list.ToggleButtonsNames_Ro = options->romanian;
        list.ToggleButtonsNames_Es = options->spanish;
    }
    list.SelectedTextColor = WizardSceneData::SelectedTextColor;
    list.DefaultTextColor = WizardSceneData::DefaultTextColor;
    list.SelectedButtonColor = WizardSceneData::SelectedButtonColor;
    list.DefaultButtonColor = WizardSceneData::DefaultButtonColor;
    list.MaxNumberOfSelectedButtons = limit;
    list.EnforceOneItemSelected = enforceOne;
    return list;
}

// A page with its title and subtitle; hidden until the controller shows it.
template <class Screen>
Screen& AddPage(SceneObject& root, std::string name, std::vector<SceneObject*>& pages) {
    // Each call adds one page under the root and appends it to pages. The screen type is the
    // template argument, so the caller gets its own fields to fill, while the title and subtitle
    // are set here for each type.
    SceneObject& page = root.CreateChild(std::move(name));
    RectTransform::Stretch(page);
    auto& screen = page.AddComponent<Screen>();
    screen.TitleMessage =
        &AddLabel(page, "Title", kTop, {0.0f, -220.0f}, {960.0f, 120.0f}, WizardSceneData::TitleFontSize);
    screen.UnderTittleMessage =
        &AddLabel(page, "Subtitle", kTop, {0.0f, -350.0f}, {960.0f, 110.0f}, WizardSceneData::SubtitleFontSize);
    page.SetActive(false);
    // Callers reach the new page as pages.back(), which holds until the next AddPage call.
    pages.push_back(&page);
    return screen;
}

// In the lower half of the page, as a phone app has it within reach of the thumb; while the
// keyboard is open the field rises above it (the shell's InputfieldSlideScreen, NameFieldLift).
InputField& AddInput(SceneObject& page) {
    SceneObject& object = page.CreateChild("Input");
    // On the 1920 pixel reference the field's centre is 960 + 200 = 1160 from the top. Raised by
    // NameFieldLift (420) it is at 740, with its upper edge at 670, still below the subtitle's end
    // at 460.
    Place(object, kCenter, {0.0f, -200.0f}, {900.0f, 140.0f});
    object.AddComponent<Image>().sprite = "input";
    auto& input = object.AddComponent<InputField>();
    object.AddComponent<InputFiledSaveTextOnCloseKeyboard>();
    return input;
}

// The models the avatar page offers, standing between its arrows. They live inside the page, so
// they are seen only with it, over the wizard's backdrop; each faces the viewer and idles.
SceneObject& BuildMenuCharacters(SceneObject& avatarPage) {
    SceneObject& characters = avatarPage.CreateChild("MenuCharacters");
    RectTransform::Stretch(characters);
    // Built once and given to each model's Animator.
    const auto animatorAsset = AvatarAnimatorAsset::Build();
    for (const SceneAvatar& model : WizardSceneData::AvatarModels()) {
        SceneObject& avatar = characters.CreateChild(model.name);
        // The models all stand in the same place, so no more than one should be active at a time.
        // At 560 wide they leave 60 pixels to each arrow: the left arrow ends at 200 and the model
        // begins at 260 on the 1080 pixel reference.
        Place(avatar, kCenter, {0.0f, -90.0f}, {560.0f, 1060.0f});
        avatar.GetTransform().SetEulerAngles({0.0f, 180.0f, 0.0f});
        avatar.AddComponent<Animator>().runtimeAnimatorController = animatorAsset;
        // Ties the model to its voice by the same name that OpenAiOptions uses as its key for
        // server voices.
        avatar.AddComponent<CharacterProperties>().VoiceName = model.voiceName;
        avatar.AddComponent<CharacterAppearance>().look = model.look;
        // Each model starts hidden, the first one too; showing one is left to the code that runs
        // the page.
        avatar.SetActive(false);
    }
    return characters;
}

}  // namespace

// Builds everything in one pass and returns raw pointers into the scene, which are usable only
// while those objects exist. The services in references are kept by address, so they must outlive
// the wizard.
WizardObjects BuildWizard(Scene& scene, const WizardReferences& references) {
    WizardObjects result;
    // A camera given by the caller is used as it is; otherwise an object of that name is created,
    // so the controller gets a camera object either way.
    SceneObject& camera = references.menuCamera != nullptr ? *references.menuCamera : scene.CreateObject("MenuCamera");

    SceneObject& root = scene.CreateObject("BotConfigurationMenu");
    RectTransform::Stretch(root);
    // The wizard covers the main screen (its buttons, the speak button and the companion) with a
    // backdrop of the scene's sky, so the pages read alone.
    auto& backdrop = root.AddComponent<Image>();
    backdrop.sprite = "sky";
    backdrop.color = WizardSceneData::BackdropColor;

    SceneObject& mask = root.CreateChild("SeeThroughMask");
    RectTransform::Stretch(mask);
    // See-through: the page under it stays as it is.
    auto& maskImage = mask.AddComponent<Image>();
    maskImage.sprite = "see-through-mask";
    maskImage.color = WizardSceneData::SeeThroughColor;
    // Hidden at first, and handed to the bot name page alone.
    mask.SetActive(false);

    // Holds the pages in wizard order while they are being built. It is local, and its pointers
    // are copied into the controller at the end.
    std::vector<SceneObject*> pages;

    // The first page added, and so the first in SetupScreens. One pick at most is allowed here,
    // with one enforced.
    auto& language = AddPage<LanguageScreen>(root, "LanguagePage", pages);
    language.OptionList =
        &AddOptions(*pages.back(), &WizardSceneData::LanguageOptions(), 1, true, kOptionCell, 1, 400.0f);
    // The two links are quieter than the page's own buttons: accent text on a light key.
    language.PrivacyButton =
        &AddButton(*pages.back(), "PrivacyButton", "link", "Privacy Policy", kBottom, {-250.0f, 300.0f},
                   {460.0f, 100.0f}, WizardSceneData::LinkColor, WizardSceneData::ButtonColor);
    // The links share the row 300 above the bottom edge. Centred at -250 and 250 and 460 wide,
    // they leave 40 pixels between them.
    language.TermsButton = &AddButton(*pages.back(), "TermsButton", "link", "Terms of Use", kBottom, {250.0f, 300.0f},
                                      {460.0f, 100.0f}, WizardSceneData::LinkColor, WizardSceneData::ButtonColor);
    language.ApplicationService = &references.application;
    language.PrivacyPolicyUrl = references.privacyPolicyUrl;
    language.TermsOfUseUrl = references.termsOfUseUrl;

    auto& playerName = AddPage<PlayerNameScreen>(root, "PlayerNamePage", pages);
    // Kept as a pointer because BuildWizard later returns this field's object as playerNameInput.
    playerName.Input = &AddInput(*pages.back());
    // Under the name field, so the field rises past nothing while the keyboard is open.
    playerName.DeletePlayerData = &AddButton(*pages.back(), "DeletePlayerData", "button", "Delete Account", kBottom,
                                             {0.0f, 420.0f}, {600.0f, 120.0f}, WizardSceneData::DangerColor);
    // The warning sits under the delete button: it ends at 290 + 100 = 390 above the bottom edge,
    // and the button begins at 420.
    playerName.DeletePlayerDataLabel =
        &AddLabel(*pages.back(), "DeleteWarning", kBottom, {0.0f, 290.0f}, {960.0f, 100.0f},
                  WizardSceneData::SmallFontSize, WizardSceneData::WarningColor);

    // The player's and the bot's pronoun pages use the same option set, but each has its own list,
    // so a pick on one does not touch the other.
    auto& playerPronouns = AddPage<PlayerPronounsScreen>(root, "PlayerPronounsPage", pages);
    playerPronouns.OptionList =
        &AddOptions(*pages.back(), &WizardSceneData::Pronouns(), 1, true, kOptionCell, 1, 800.0f);

    auto& botName = AddPage<BotNameScreen>(root, "BotNamePage", pages);
    botName.Input = &AddInput(*pages.back());
    botName.UiSeetroughtMask = &mask;

    auto& botPronouns = AddPage<BotPronounsScreen>(root, "BotPronounsPage", pages);
    botPronouns.OptionList = &AddOptions(*pages.back(), &WizardSceneData::Pronouns(), 1, true, kOptionCell, 1, 800.0f);

    auto& avatar = AddPage<BotAvatar>(root, "BotAvatarPage", pages);
    // Characters supplied by the caller replace the built ones and stay where they are in the
    // scene; otherwise four models are created inside this page.
    SceneObject& characters =
        references.menuCharacters != nullptr ? *references.menuCharacters : BuildMenuCharacters(*pages.back());
    // The arrows draw their own chevrons.
    avatar.PrevButton =
        &AddButton(*pages.back(), "PrevAvatarButton", "arrow-left", "", kLeft, {60.0f, 0.0f}, {140.0f, 140.0f});
    avatar.NextButton =
        &AddButton(*pages.back(), "NextAvatarButton", "arrow-right", "", kRight, {-60.0f, 0.0f}, {140.0f, 140.0f});
    // Each child counts as an avatar, so the container must hold nothing else. The order of the
    // children becomes the order in which the page holds them.
    for (SceneObject* model : characters.Children()) avatar.Avatars.push_back(model);

    auto& traits = AddPage<BotTraitsScreen>(root, "BotTraitsPage", pages);
    // The one page with a limit above one: up to TraitsLimit (5) picks, and no enforced selection.
    traits.OptionList = &AddOptions(*pages.back(), &WizardSceneData::Traits(), WizardSceneData::TraitsLimit, false,
                                    kTraitCell, 2, 1000.0f);

    auto& relation = AddPage<RelationScreen>(root, "RelationPage", pages);
    relation.OptionList =
        &AddOptions(*pages.back(), &WizardSceneData::Relationships(), 1, true, kOptionCell, 1, 900.0f);

    // The list area ends at 520 + 820 = 1340 from the top, which is 580 above the bottom on the
    // reference screen. The disclaimer reaches up to 250 + 230 = 480, so 100 pixels remain between
    // them. The area holds six rows (6 * 110 + 5 * 20 = 760), or twelve characters.
    auto& celebrity = AddPage<QuotedCelebrityScreen>(root, "QuotedCelebrityPage", pages);
    // Its options come from the backend configuration when the page is set up.
    // Two columns: the backend's list of characters is long, and the disclaimer goes under it.
    celebrity.OptionList = &AddOptions(*pages.back(), nullptr, 1, true, kCelebrityCell, 2, 820.0f);
    // This screen gets the configuration directly, besides the controller, because its option list
    // is built empty here.
    celebrity.ConfigurationManager = &references.configuration;
    celebrity.ImpersonationWarining = &AddLabel(*pages.back(), "Disclaimer", kBottom, {0.0f, 250.0f}, {960.0f, 230.0f},
                                                WizardSceneData::SmallFontSize, WizardSceneData::WarningColor);

    SceneObject& topBar = root.CreateChild("TopBar");
    // Takes the top 160 pixels, which leaves 60 before the page titles begin at 220.
    Place(topBar, kTop, {0.0f, 0.0f}, {1080.0f, 160.0f});
    // Icon keys: a back chevron and a cross.
    auto& prev = AddButton(topBar, "PrevButton", "arrow-back", "", kLeft, {30.0f, 0.0f}, {120.0f, 120.0f});
    auto& close = AddButton(topBar, "CloseButton", "close", "", kRight, {-30.0f, 0.0f}, {120.0f, 120.0f});
    // Hidden separately from the bar, so showing the bar does not by itself bring up the cross.
    close.GetObject().SetActive(false);
    auto& counter =
        AddLabel(topBar, "Counter", kCenter, {0.0f, 0.0f}, {300.0f, 100.0f}, WizardSceneData::SubtitleFontSize);
    topBar.SetActive(false);

    // The English "Next" matches the default language before the controller first sets it.
    Button& next = AddButton(root, "NextButton", "button", "Next", kBottom, {0.0f, 80.0f}, {600.0f, 140.0f});
    // The key belongs to the root and not to a page, so one object serves the whole wizard and
    // stays put when pages change.
    next.GetObject().SetActive(false);

    // The loading screen: the sky with a turning wheel, over the wizard until the start-up decision.
    SceneObject& loading = scene.CreateObject("LoadingScreen");
    RectTransform::Stretch(loading);
    auto& loadingImage = loading.AddComponent<Image>();
    loadingImage.sprite = "sky";
    loadingImage.color = WizardSceneData::BackdropColor;
    SceneObject& wheel = loading.CreateChild("LoadingWheel");
    // Square and pivoted at its centre, so it turns in place instead of swinging around an edge.
    Place(wheel, kCenter, {0.0f, 0.0f}, {180.0f, 180.0f});
    auto& wheelImage = wheel.AddComponent<Image>();
    wheelImage.sprite = "spinner";
    wheelImage.color = WizardSceneData::ButtonColor;
    // At -270 degrees per second a full turn takes 360 / 270, about 1.33 seconds.
    wheel.AddComponent<LoadinWheel>().SpeedRotate = WizardSceneData::LoadingWheelSpeed;
    // Built hidden; it shows nothing until the object is activated through the pointer given to
    // the controller.
    loading.SetActive(false);

    // The main screen's two keys in its upper right corner: the settings gear (the whole set-up
    // again) and the star of the quoted character (its page alone).
    SceneObject& mainScreen = scene.CreateObject("MainScreen");
    RectTransform::Stretch(mainScreen);
    auto& edit =
        AddButton(mainScreen, "EditSavedConfiguration", "settings", "", kTopRight, {-30.0f, -30.0f}, {120.0f, 120.0f});
    // Placed left of the gear: that key covers 30 to 150 pixels from the right edge and this one
    // 170 to 290, a gap of 20.
    auto& openCelebrity = AddButton(mainScreen, "OpenMenuAtSelectQuotedCharacter", "celebrity", "", kTopRight,
                                    {-170.0f, -30.0f}, {120.0f, 120.0f});

    // The controller has an object of its own outside the menu root, so switching the root off
    // does not take the controller with it.
    auto& controller =
        scene.CreateObject("BotConfigurationMenuController").AddComponent<BotConfigurationMenuController>();
    controller.ConfigurationManager = &references.configuration;
    controller.CloudSaveManager = &references.cloudSave;
    controller.MenuRoot = &root;
    // Copies the nine page pointers in the order they were added. Moving an AddPage block above
    // therefore moves the page in the wizard.
    controller.SetupScreens.assign(pages.begin(), pages.end());
    controller.LanguageScreen = &language;
    controller.LoadingScreen = &loading;
    controller.TotpBar = &topBar;
    controller.BotAvatarScreen = &avatar;
    // Next is passed as its object, while the previous and close keys are passed as their Button
    // components.
    controller.NextButton = &next.GetObject();
    controller.PrevButton = &prev;
    controller.CloseButton = &close;
    // The same button the player name page holds, so the page, the controller and the result refer
    // to one object.
    controller.DeletePlayerData = playerName.DeletePlayerData;
    controller.EditSavedConfiguration = &edit;
    controller.OpenMenuAtSelectQuotedCharacter = &openCelebrity;
    controller.CurentScreenPositionText = &counter;
    // Neither this nor MenuCharacters can be null: each is the caller's object or the one created
    // above.
    controller.MenuCamera = &camera;
    controller.MenuCharacters = &characters;

    result.controller = &controller;
    result.menuRoot = &root;
    result.deletePlayerData = playerName.DeletePlayerData;
    result.editSavedConfiguration = &edit;
    result.openMenuAtSelectQuotedCharacter = &openCelebrity;
    result.avatarScreen = &avatar;
    result.menuCharacters = &characters;
    // The result gives the field's object and not its InputField, which is the form ShellWiring
    // takes for its sliding fields.
    result.playerNameInput = &playerName.Input->GetObject();
    result.botNameInput = &botName.Input->GetObject();
    result.nextButton = &next.GetObject();
    // Just the trait and celebrity lists have two columns. The others use one full-width cell per
    // row and are left out; a new two-column page would have to be added here.
    result.twoColumnGrids = {&traits.OptionList->GetObject(), &celebrity.OptionList->GetObject()};
    return result;
}

}  // namespace companion
