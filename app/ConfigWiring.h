#pragma once
// Wires the start-up services of the scene: the connectivity monitor and its no-connection panel,
// the sign-in service and its login panel, the country lookup, the configuration manager and the
// cloud save. Their order of creation is the order in which they subscribe to one another.
//
// Threads: main thread only, before the scene loads.

#include <string>

namespace companion {

class AuthenticationPlatform;
class CheckInternetConnectionService;
class CloudKeyValueStore;
class CloudSaveManager;
class ConfigurationManager;
class GameServicesSignIn;
class GeoCountry;
class HttpClient;
class Scene;
class Settings;
class UserAutheticationService;

struct ConfigWiringServices {
    HttpClient& http;
    AuthenticationPlatform& authentication;
    GameServicesSignIn& gameServices;
    CloudKeyValueStore& cloudStore;
    Settings& settings;
};

struct ConfigAddresses {
    std::string backendServerUrl;
    std::string geolocationEndpoint;
    std::string connectivityProbe;
};

struct ConfigParts {
    CheckInternetConnectionService* Connectivity = nullptr;
    UserAutheticationService* Authentication = nullptr;
    GeoCountry* Geo = nullptr;
    ConfigurationManager* Configuration = nullptr;
    CloudSaveManager* CloudSave = nullptr;
};

ConfigParts WireConfig(Scene& scene, const ConfigWiringServices& services, const ConfigAddresses& addresses);

}  // namespace companion
