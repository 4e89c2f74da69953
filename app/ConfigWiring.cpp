#include "app/ConfigWiring.h"

#include "config/CheckInternetConnectionService.h"
#include "config/CloudSaveManager.h"
#include "config/ConfigurationManager.h"
#include "config/GeoCountry.h"
#include "config/LoginScreen.h"
#include "config/UserAutheticationService.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Button.h"

namespace companion {

ConfigParts WireConfig(Scene& scene, const ConfigWiringServices& services, const ConfigAddresses& addresses) {
    ConfigurationManager::BackendServerUrl = addresses.backendServerUrl;

    SceneObject& noConnection = scene.CreateObject("NoInternetConnectionScreen");
    noConnection.CreateChild("RetryButton").AddComponent<Button>();
    noConnection.SetActive(false);
    SceneObject& loginPanel = scene.CreateObject("LoginScreen");
    loginPanel.AddComponent<LoginScreen>();
    loginPanel.CreateChild("LoginButton").AddComponent<Button>();
    loginPanel.SetActive(false);

    ConfigParts parts;
    parts.Connectivity = &scene.CreateObject("CheckInternetConnectionService")
                              .AddComponent<CheckInternetConnectionService>(services.http);
    parts.Connectivity->NoInternetConnectionScreen = &noConnection;
    parts.Connectivity->ProbeAddress = addresses.connectivityProbe;
    parts.Authentication = &scene.CreateObject("UserAutheticationService")
                                .AddComponent<UserAutheticationService>(services.authentication, services.gameServices,
                                                                        services.settings);
    parts.Authentication->CheckInternetConnectionService = parts.Connectivity;
    parts.Authentication->LoginScreen = &loginPanel;
    parts.Geo = &scene.CreateObject("GeoCountry").AddComponent<GeoCountry>(services.http, services.settings);
    parts.Geo->GeolocationEndpoint = addresses.geolocationEndpoint;
    parts.Configuration = &scene.CreateObject("ConfigurationManager").AddComponent<ConfigurationManager>(services.http);
    parts.Configuration->UserAutheticationService = parts.Authentication;
    parts.Configuration->GeoCountry = parts.Geo;
    parts.CloudSave = &scene.CreateObject("CloudSaveManager").AddComponent<CloudSaveManager>(services.cloudStore);
    parts.CloudSave->UserAutheticationService = parts.Authentication;
    return parts;
}

}  // namespace companion
