/*
 * Builds two full-screen panels that start hidden, then one scene object for each of the five
 * service components, and joins them by raw pointers. Connectivity is made first because
 * authentication and configuration both point to it, and authentication comes before configuration
 * and the cloud save for the same reason. The links are set after each constructor has returned,
 * so a constructor can't use them. The returned struct only carries pointers to components made in
 * the scene, for later wiring to pass on.
 */
#include "app/ConfigWiring.h"

#include <string>
#include <utility>

#include "app/InterfacePalette.h"
#include "config/CheckInternetConnectionService.h"
#include "config/CloudSaveManager.h"
#include "config/ConfigurationManager.h"
#include "config/GeoCountry.h"
#include "config/LoginScreen.h"
#include "config/UserAutheticationService.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/RichTextLabel.h"

namespace companion {
namespace {

// Scene data of the two full-screen panels, in pixels of the 1080 x 1920 reference screen: the
// sky as an opaque backdrop, dark text, an accent-blue key with white text.
constexpr Color kBackdropColor{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kKeyColor{0.161f, 0.502f, 0.725f, 1.0f};
constexpr Color kKeyTextColor{1.0f, 1.0f, 1.0f, 1.0f};

// Sets only position and size; anchor and pivot keep RectTransform's defaults, which the centring
// relies on. A positive y moves the object up: on the no-connection panel the icon at 260 stands
// above the message at 10, and the retry key at -240 below it.
RectTransform& PlaceAtCentre(SceneObject& object, float y, Vector2 size) {
    auto& rect = object.AddComponent<RectTransform>();
    rect.anchoredPosition = {0.0f, y};
    rect.size = size;
    return rect;
}

// The panel comes back active; the callers hide it once its children are in place.
SceneObject& FullScreenPanel(Scene& scene, const char* name) {
    SceneObject& panel = scene.CreateObject(name);
    panel.AddComponent<RectTransform>().stretch = true;
    auto& backdrop = panel.AddComponent<Image>();
    backdrop.sprite = "sky";
    backdrop.color = kBackdropColor;
    return panel;
}

// Returns the label so that a caller can keep its pointer or restyle it. The 960 x 120 box can
// still be changed through the label's object, as the three-line message does to grow to 200 high.
RichTextLabel& PanelText(SceneObject& parent, const char* name, std::string text, float y, float fontSize) {
    SceneObject& object = parent.CreateChild(name);
    PlaceAtCentre(object, y, {960.0f, 120.0f});
    auto& label = object.AddComponent<RichTextLabel>();
    label.text = std::move(text);
    label.fontSize = fontSize;
    label.color = kTextColor;
    return label;
}

// A key with its label as the child "Label".
RichTextLabel& PanelKey(SceneObject& parent, const char* name, std::string text, float y) {
    // Image and button sit on the key itself, and the stretched child makes the text follow the
    // key's 760 x 140 box. The caller gets the label, not the key.
    SceneObject& object = parent.CreateChild(name);
    PlaceAtCentre(object, y, {760.0f, 140.0f});
    auto& image = object.AddComponent<Image>();
    image.sprite = "button";
    image.color = kKeyColor;
    object.AddComponent<Button>();
    SceneObject& labelObject = object.CreateChild("Label");
    labelObject.AddComponent<RectTransform>().stretch = true;
    auto& label = labelObject.AddComponent<RichTextLabel>();
    label.text = std::move(text);
    label.fontSize = 48.0f;
    label.color = kKeyTextColor;
    return label;
}

}  // namespace

ConfigParts WireConfig(Scene& scene, const ConfigWiringServices& services, const ConfigAddresses& addresses) {
    // A static member: the address is set for the class, not for one instance, and is in place
    // before the manager is created below.
    ConfigurationManager::BackendServerUrl = addresses.backendServerUrl;

    // The no-connection panel: a cut-off signal, what is wrong and the retry key (its one button).
    SceneObject& noConnection = FullScreenPanel(scene, "NoInternetConnectionScreen");
    // The panel may show before any profile names a language, so it says so in all three.
    PanelKey(noConnection, "RetryButton", "Retry · Reîncearcă · Reintentar", -240.0f).fontSize = 36.0f;
    SceneObject& icon = noConnection.CreateChild("Icon");
    PlaceAtCentre(icon, 260.0f, {260.0f, 260.0f});
    auto& iconImage = icon.AddComponent<Image>();
    iconImage.sprite = "no-connection";
    iconImage.color = kTextColor;
    PanelText(noConnection, "Message", "No internet connection\nFără conexiune la internet\nSin conexión a internet",
              10.0f, 44.0f)
        .GetObject()
        .GetComponent<RectTransform>()
        ->size = {960.0f, 200.0f};
    noConnection.SetActive(false);

    SceneObject& loginPanel = FullScreenPanel(scene, "LoginScreen");
    auto& login = loginPanel.AddComponent<LoginScreen>();
    // PlatformTitle points at the text on the sign-in key, which starts blank, and not at the
    // key's Button.
    login.PlatformTitle = &PanelKey(loginPanel, "LoginButton", "", -120.0f);
    login.Title = &PanelText(loginPanel, "Title", "Sign in", 120.0f, 64.0f);
    loginPanel.SetActive(false);

    ConfigParts parts;
    parts.Connectivity = &scene.CreateObject("CheckInternetConnectionService")
                              .AddComponent<CheckInternetConnectionService>(services.http);
    parts.Connectivity->NoInternetConnectionScreen = &noConnection;
    parts.Connectivity->ProbeAddress = addresses.connectivityProbe;
    parts.Authentication =
        &scene.CreateObject("UserAutheticationService")
             .AddComponent<UserAutheticationService>(services.authentication, services.gameServices, services.settings);
    parts.Authentication->CheckInternetConnectionService = parts.Connectivity;
    // The service gets the panel's object, not the LoginScreen component on it.
    parts.Authentication->LoginScreen = &loginPanel;
    parts.Geo = &scene.CreateObject("GeoCountry").AddComponent<GeoCountry>(services.http, services.settings);
    parts.Geo->GeolocationEndpoint = addresses.geolocationEndpoint;
    parts.Configuration = &scene.CreateObject("ConfigurationManager").AddComponent<ConfigurationManager>(services.http);
    parts.Configuration->UserAutheticationService = parts.Authentication;
    parts.Configuration->GeoCountry = parts.Geo;
    parts.Configuration->CheckInternetConnectionService = parts.Connectivity;
    parts.CloudSave = &scene.CreateObject("CloudSaveManager").AddComponent<CloudSaveManager>(services.cloudStore);
    parts.CloudSave->UserAutheticationService = parts.Authentication;
    return parts;
}

}  // namespace companion
